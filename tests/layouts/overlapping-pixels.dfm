object Form1: TForm1
  AutoSize = True
  object Image1: TImage
    Left = 0
    Top = 0
    Width = 1
    Height = 1
    Picture = 'overlapping-pixels.bmp'
  end
end

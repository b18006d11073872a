object Form1: TForm1
  AutoSize = True
  object Image1: TImage
    Left = 0
    Top = 2
    Width = 4
    Height = 1
  end
end

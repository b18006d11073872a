object Form1: TForm1
  AutoSize = True
  object Image1: TImage
    Left = 32767
    Top = 32767
    Width = 16384
    Height = 16384
  end
end

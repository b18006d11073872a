object Form1: TForm1
  Caption = 'Veltrix'
  AutoSize = True
  Position = poScreenCenter
end

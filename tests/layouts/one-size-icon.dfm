object Form1: TForm1
  Icon = 'one-size.ico'
end

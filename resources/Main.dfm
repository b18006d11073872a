object Form1: TForm1
  Left = 226
  Top = 181
  Width = 649
  Height = 508
  AutoSize = True
  BorderIcons = [biSystemMenu, biMinimize]
  Caption = 'Veltrix'
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Icon = 'veltrix.ico'
  Position = poScreenCenter
  PixelsPerInch = 96
  object Image1: TImage
    Left = 1
    Top = 0
    Width = 640
    Height = 480
    AutoSize = True
    Center = True
    Picture = 'pictures/backdrop.bmp'
  end
  object Image2: TImage
    Left = 1
    Top = 1
    Width = 237
    Height = 178
    AutoSize = True
    Picture = 'pictures/heading.bmp'
  end
  object BmpBtn1: TBmpBtn
    Left = 1
    Top = 179
    Width = 237
    Height = 60
    Hint = 'Install Tovarin Navigator'
    Caption = 'Install Tovarin Navigator'
    File = '.\Tovarin Navigator\Tovarin-Nav.exe'
    bmpNormal = 'pictures/BmpBtn1-normal.bmp'
    bmpMoveOn = 'pictures/BmpBtn1-moveon.bmp'
    bmpPress = 'pictures/BmpBtn1-press.bmp'
    State = ssNormal
    FuncId = ssExeFile
    OnMouseUp = BmpBtn1MouseUp
    ShowHint = True
  end
  object BmpBtn2: TBmpBtn
    Left = 1
    Top = 299
    Width = 237
    Height = 60
    Hint = 'Install driver'
    Caption = 'Install GPS USB Driver'
    File = '.\USB Driver\installDriver.exe'
    bmpNormal = 'pictures/BmpBtn2-normal.bmp'
    bmpMoveOn = 'pictures/BmpBtn2-moveon.bmp'
    bmpPress = 'pictures/BmpBtn2-press.bmp'
    State = ssNormal
    FuncId = ssExeFile
    OnMouseUp = BmpBtn2MouseUp
    ShowHint = True
  end
  object BmpBtn3: TBmpBtn
    Left = 1
    Top = 360
    Width = 237
    Height = 60
    Hint = 'Browse the CD'
    Caption = 'Browse the CD'
    File = 'explorer.exe .\'
    bmpNormal = 'pictures/BmpBtn3-normal.bmp'
    bmpMoveOn = 'pictures/BmpBtn3-moveon.bmp'
    bmpPress = 'pictures/BmpBtn3-press.bmp'
    State = ssNormal
    FuncId = ssExeFile
    OnMouseUp = BmpBtn3MouseUp
    ShowHint = True
  end
  object BmpBtn4: TBmpBtn
    Left = 0
    Top = 421
    Width = 237
    Height = 60
    Hint = 'Quit this application'
    Caption = 'Exit'
    bmpNormal = 'pictures/BmpBtn4-normal.bmp'
    bmpMoveOn = 'pictures/BmpBtn4-moveon.bmp'
    bmpPress = 'pictures/BmpBtn4-press.bmp'
    State = ssNormal
    FuncId = ssExitAp
    OnMouseUp = BmpBtn4MouseUp
    ShowHint = True
  end
  object BmpBtn5: TBmpBtn
    Left = 1
    Top = 239
    Width = 237
    Height = 60
    Hint = 'Install Tovarin Navigator CE'
    Caption = 'Install Tovarin Navigator CE'
    File = '.\Tovarin Navigator CE\INSTALL.exe'
    Confirm = 'Before installing, please make sure if Active Sync software is already installed.'
    ConfirmCaption = 'Warning'
    bmpNormal = 'pictures/BmpBtn5-normal.bmp'
    bmpMoveOn = 'pictures/BmpBtn5-moveon.bmp'
    bmpPress = 'pictures/BmpBtn5-press.bmp'
    State = ssNormal
    FuncId = ssExeFile
    OnMouseUp = BmpBtn5MouseUp
    ShowHint = True
  end
end

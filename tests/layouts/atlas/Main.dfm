// A second layout, unlike the default one in every way a layout can be: its own size, caption
// and icon, six buttons in two columns made in no particular order, a backdrop with no
// double-size twin and no heading, a document to open, a confirmation on another button, and no
// handler named: the one rule serves every button.
object Form1: TForm1
  ClientWidth = 300
  ClientHeight = 180
  BorderIcons = [biSystemMenu, biMinimize]
  Caption = 'Atlas Maps'
  Icon = 'atlas.ico'
  Position = poScreenCenter
  object Backdrop: TImage
    Left = 0
    Top = 0
    Width = 300
    Height = 180
    Picture = 'pictures/backdrop.bmp'
  end
  object Leave: TBmpBtn
    Left = 172
    Top = 136
    Width = 112
    Height = 24
    Hint = 'Close this window'
    Caption = 'Exit'
    bmpNormal = 'pictures/Leave-normal.bmp'
    bmpMoveOn = 'pictures/Leave-moveon.bmp'
    bmpPress = 'pictures/Leave-press.bmp'
    FuncId = ssExitAp
    ShowHint = True
  end
  object Setup: TBmpBtn
    Left = 16
    Top = 56
    Width = 112
    Height = 24
    Hint = 'Install the Atlas program'
    Caption = 'Install Atlas'
    File = '.\Atlas\setup.exe'
    bmpNormal = 'pictures/Setup-normal.bmp'
    bmpMoveOn = 'pictures/Setup-moveon.bmp'
    bmpPress = 'pictures/Setup-press.bmp'
    FuncId = ssExeFile
    ShowHint = True
  end
  object Manual: TBmpBtn
    Left = 16
    Top = 136
    Width = 112
    Height = 24
    Hint = 'Open the manual'
    Caption = 'Manual'
    File = '.\Manual\manual.txt'
    bmpNormal = 'pictures/Manual-normal.bmp'
    bmpMoveOn = 'pictures/Manual-moveon.bmp'
    bmpPress = 'pictures/Manual-press.bmp'
    FuncId = ssOpenFile
    ShowHint = True
  end
  object Browse: TBmpBtn
    Left = 172
    Top = 56
    Width = 112
    Height = 24
    Hint = 'Browse the disc'
    Caption = 'Browse the disc'
    File = 'explorer.exe .\'
    bmpNormal = 'pictures/Browse-normal.bmp'
    bmpMoveOn = 'pictures/Browse-moveon.bmp'
    bmpPress = 'pictures/Browse-press.bmp'
    FuncId = ssExeFile
    ShowHint = True
  end
  object Maps: TBmpBtn
    Left = 16
    Top = 96
    Width = 112
    Height = 24
    Hint = 'Install the maps'
    Caption = 'Install maps'
    File = '.\Maps\maps.exe'
    bmpNormal = 'pictures/Maps-normal.bmp'
    bmpMoveOn = 'pictures/Maps-moveon.bmp'
    bmpPress = 'pictures/Maps-press.bmp'
    FuncId = ssExeFile
    Confirm = 'The maps take 2 GB of the disk. Install them?'
    ConfirmCaption = 'Maps'
    ShowHint = True
  end
  object ReadMe: TBmpBtn
    Left = 172
    Top = 96
    Width = 112
    Height = 24
    Hint = 'Read me first'
    File = 'readme.txt'
    bmpNormal = 'pictures/ReadMe-normal.bmp'
    bmpMoveOn = 'pictures/ReadMe-moveon.bmp'
    bmpPress = 'pictures/ReadMe-press.bmp'
    FuncId = ssOpenFile
    ShowHint = True
  end
end

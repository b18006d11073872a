// The launcher window: a backdrop, the heading plate and five image buttons, all from its layout.
#pragma once

#include "controls/BmpBtn.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"

class TForm1 : public vcl::TForm {
 public:
  explicit TForm1(vcl::TComponent* Owner);
  ~TForm1() override;

  static const vcl::TClassInfo Info;
  const vcl::TClassInfo& ClassType() const override { return Info; }
  static constexpr const char* kLayoutResource = "Main.dfm";
  const char* LayoutResource() const override { return kLayoutResource; }
  std::span<const vcl::TFieldInfo> PublishedFields() const override;
  std::span<const vcl::TMethodInfo> PublishedMethods() const override;

  // Created and owned by the window through its layout.
  vcl::TImage* Image1 = nullptr;
  vcl::TImage* Image2 = nullptr;
  TBmpBtn* BmpBtn1 = nullptr;
  TBmpBtn* BmpBtn2 = nullptr;
  TBmpBtn* BmpBtn3 = nullptr;
  TBmpBtn* BmpBtn4 = nullptr;
  TBmpBtn* BmpBtn5 = nullptr;

  // Release handlers, bound by the layout.
  void BmpBtn1MouseUp(vcl::TObject* Sender, vcl::TMouseButton Button, vcl::TShiftState Shift, int X,
                      int Y);
  void BmpBtn2MouseUp(vcl::TObject* Sender, vcl::TMouseButton Button, vcl::TShiftState Shift, int X,
                      int Y);
  void BmpBtn3MouseUp(vcl::TObject* Sender, vcl::TMouseButton Button, vcl::TShiftState Shift, int X,
                      int Y);
  void BmpBtn4MouseUp(vcl::TObject* Sender, vcl::TMouseButton Button, vcl::TShiftState Shift, int X,
                      int Y);
  void BmpBtn5MouseUp(vcl::TObject* Sender, vcl::TMouseButton Button, vcl::TShiftState Shift, int X,
                      int Y);

 private:
  // Starts the button's command line, or closes the launcher for an exit button.
  void RunButton(vcl::TObject* Sender);
};

// The launcher window, set while it is created.
extern TForm1* Form1;

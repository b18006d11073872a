// The launcher window: pictures and image buttons, all from its layout, and the one rule by which
// every button acts on its release.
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
  std::span<const vcl::TClassInfo* const> ControlClasses() const override;

  // The default layout's controls, where a layout has them by these names; a layout may hold
  // any others, which the window owns all the same.
  vcl::TImage* Image1 = nullptr;
  vcl::TImage* Image2 = nullptr;
  TBmpBtn* BmpBtn1 = nullptr;
  TBmpBtn* BmpBtn2 = nullptr;
  TBmpBtn* BmpBtn3 = nullptr;
  TBmpBtn* BmpBtn4 = nullptr;
  TBmpBtn* BmpBtn5 = nullptr;

  // The release rule of every button, from its data alone: first its confirmation where it has
  // one (OK goes on, anything else does nothing); then by FuncId, ssExeFile starts File as a
  // command line, ssOpenFile opens File as a document, ssExitAp closes the launcher, and an empty
  // File or ssNotThing does nothing. Bound by the layout under any of the names the layout's
  // OnMouseUp may give, and to every button whose layout gives none.
  void ButtonMouseUp(vcl::TObject* Sender, vcl::TMouseButton Button, vcl::TShiftState Shift, int X,
                     int Y);

  // The window's buttons, in the order they were made.
  std::vector<TBmpBtn*> Buttons() const;

  // Binds the rule to each button that the layout gave no OnMouseUp.
  void Loaded() override;
};

// The launcher window, set while it is created.
extern TForm1* Form1;

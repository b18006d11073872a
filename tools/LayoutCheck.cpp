#include "tools/LayoutCheck.h"

#include "vcl/Forms.h"

std::string TLayoutCheck::Stored(const std::string& Component, const std::string& Property) const {
  std::string Value;
  for (const TStored& S : FStored)
    if (S.Component == Component && S.Property == Property) Value = S.Value;
  return Value;
}

void TLayoutCheck::StringStored(const std::string& Component, const std::string& Property,
                                const std::string& Value) {
  FStored.push_back({Component, Property, Value});
}

void TLayoutCheck::NoDoubleSize(const vcl::TReader& Reader, int Line, const std::string& DoubleName,
                                const vcl::TControl& Owner) {
  Warnings.push_back(Reader.FileName() + ":" + std::to_string(Line) +
                     ": warning: no double-size picture " +
                     Reader.Resources().Describe(DoubleName) + " beside " + Owner.Name() +
                     "'s; screens scaled above 1 get it resampled, less sharp");
}

// A control that reaches past the client area would be cut off where the window ends.
void TLayoutCheck::FormRead(const vcl::TReader& Reader, const vcl::TForm& Root,
                            const std::vector<vcl::TComponent*>& Controls,
                            const std::vector<int>& Lines) {
  for (std::size_t I = 0; I < Controls.size(); ++I) {
    const auto* Control = dynamic_cast<const vcl::TControl*>(Controls[I]);
    if (!Control || !Control->Visible()) continue;
    const vcl::TRect B = Control->BoundsRect();
    if (B.Left >= 0 && B.Top >= 0 && B.Right <= Root.ClientWidth() &&
        B.Bottom <= Root.ClientHeight())
      continue;
    Reader.Error(Lines[I], Control->Name() + " (" + std::to_string(B.Left) + ", " +
                               std::to_string(B.Top) + ", " + std::to_string(B.Width()) + " x " +
                               std::to_string(B.Height()) +
                               ") lies outside the window's client area of " +
                               std::to_string(Root.ClientWidth()) + " x " +
                               std::to_string(Root.ClientHeight()));
  }
}

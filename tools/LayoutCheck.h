// What the layout's checker adds to a reading of it: a control outside the window is refused, a
// picture without its double-size twin warned of, and the strings the layout stores kept, for
// the tools that list its buttons.
#pragma once

#include <string>
#include <vector>

#include "vcl/Streaming.h"

class TLayoutCheck : public vcl::TLayoutObserver {
 public:
  // "file:line: warning: ...", in the order found.
  std::vector<std::string> Warnings;
  // The string Property stored for Component, or an empty one.
  std::string Stored(const std::string& Component, const std::string& Property) const;

  void StringStored(const std::string& Component, const std::string& Property,
                    const std::string& Value) override;
  void NoDoubleSize(const vcl::TReader& Reader, int Line, const std::string& DoubleName,
                    const vcl::TControl& Owner) override;
  void FormRead(const vcl::TReader& Reader, const vcl::TForm& Root,
                const std::vector<vcl::TComponent*>& Controls,
                const std::vector<int>& Lines) override;

 private:
  struct TStored {
    std::string Component, Property, Value;
  };
  std::vector<TStored> FStored;
};

// A table of resources some of which are built in deflated: those are inflated on first use, and
// kept for the rest of the program. Their headers are built in as they are, for reading a
// picture's size without inflating it.
#pragma once

#include <memory>
#include <vector>

#include "vcl/Resources.h"

namespace vcl {

class TInflatingResourceTable : public TResourceSource {
 public:
  TInflatingResourceTable(const TResource* Entries, std::size_t Count);
  // A deflated resource that does not inflate to its size is reported as EReadError.
  TBytes Find(const std::string& Name) const override;
  THead FindHead(const std::string& Name) const override;
  bool Lasting() const override { return true; }  // built in, or inflated and kept

 private:
  const TResource* Entry(const std::string& Name) const;

  const TResource* Entries;
  std::size_t Count;
  mutable std::vector<std::unique_ptr<std::uint8_t[]>> Inflated;  // by entry, once inflated
};

}  // namespace vcl

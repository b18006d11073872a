// The resources of the tools that read a layout from a file: the pictures' folder, with the
// window's own layout taken from the file given.
#pragma once

#include <filesystem>
#include <string>

#include "vcl/Resources.h"

class TLayoutFiles : public vcl::TFolderResources {
 public:
  TLayoutFiles(const std::filesystem::path& Layout, std::string WindowLayout)
      : TFolderResources(Layout.parent_path().string()),
        FLayoutFile(Layout.filename().string()),
        FWindowLayout(std::move(WindowLayout)) {}
  vcl::TBytes Find(const std::string& Name) const override {
    return TFolderResources::Find(Name == FWindowLayout ? FLayoutFile : Name);
  }
  std::string Describe(const std::string& Name) const override {
    return TFolderResources::Describe(Name == FWindowLayout ? FLayoutFile : Name);
  }

 private:
  std::string FLayoutFile;
  std::string FWindowLayout;
};

// Objects, components and ownership, and the tables of published properties that the layout
// reader applies.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "vcl/Messages.h"

namespace vcl {

class TComponent;
class TObject;
class TPropertyReader;
struct TLayoutValue;

// One published property: how the layout reader writes a stored value into an instance.
struct TPropInfo {
  const char* Name;
  void (*Write)(TObject& Instance, TPropertyReader& Reader, const TLayoutValue& Value);
};

// A class as the layout reader sees it: its name, its parent, its published properties and how
// to construct one with an owner.
struct TClassInfo {
  const char* Name;
  const TClassInfo* Parent;
  const TPropInfo* Props;
  std::size_t PropCount;
  TComponent* (*Create)(TComponent* Owner);

  // The property of this class or of an ancestor, or nullptr.
  const TPropInfo* FindProp(const std::string& Name) const;
};

template <std::size_t N>
constexpr TClassInfo MakeClassInfo(const char* Name, const TClassInfo* Parent,
                                   const TPropInfo (&Props)[N],
                                   TComponent* (*Create)(TComponent*) = nullptr) {
  return {Name, Parent, Props, N, Create};
}

template <class T>
TComponent* CreateInstance(TComponent* Owner) {
  return new T(Owner);
}

class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;

  static const TClassInfo Info;
  virtual const TClassInfo& ClassType() const { return Info; }
  const char* ClassName() const { return ClassType().Name; }

  // Hands a message to its handler; the base handles none.
  virtual void Dispatch(TMessage& Message);
};

// A component is owned by another and owns those it is given: the owner frees them, the last
// one created first.
class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* Owner);
  ~TComponent() override;

  static const TClassInfo Info;
  const TClassInfo& ClassType() const override { return Info; }

  TComponent* Owner() const { return FOwner; }
  const std::string& Name() const { return FName; }
  void SetName(const std::string& Value) { FName = Value; }
  TComponent* FindComponent(const std::string& Name) const;

  // Called once the layout reader has applied all stored properties.
  virtual void Loaded() {}
  // Whether the layout reader is applying its properties now.
  bool Loading() const { return FLoading; }
  void SetLoading(bool Value) { FLoading = Value; }

 protected:
  void DestroyComponents();

 private:
  TComponent* FOwner;
  std::string FName;
  std::vector<TComponent*> FComponents;
  bool FLoading = false;
};

}  // namespace vcl

#include "vcl/Classes.h"

#include <algorithm>
#include <cstring>

namespace vcl {

const TPropInfo* TClassInfo::FindProp(const std::string& PropName) const {
  for (const TClassInfo* C = this; C; C = C->Parent)
    for (std::size_t I = 0; I < C->PropCount; ++I)
      if (PropName == C->Props[I].Name) return &C->Props[I];
  return nullptr;
}

const TClassInfo TObject::Info{"TObject", nullptr, nullptr, 0, nullptr};

void TObject::Dispatch(TMessage&) {}

const TClassInfo TComponent::Info{"TComponent", &TObject::Info, nullptr, 0, nullptr};

TComponent::TComponent(TComponent* Owner) : FOwner(Owner) {
  if (FOwner) FOwner->FComponents.push_back(this);
}

TComponent::~TComponent() {
  DestroyComponents();
  if (FOwner) {
    auto& Siblings = FOwner->FComponents;
    Siblings.erase(std::remove(Siblings.begin(), Siblings.end(), this), Siblings.end());
  }
}

void TComponent::DestroyComponents() {
  while (!FComponents.empty()) delete FComponents.back();  // each removes itself
}

TComponent* TComponent::FindComponent(const std::string& ComponentName) const {
  for (TComponent* C : FComponents)
    if (C->FName == ComponentName) return C;
  return nullptr;
}

}  // namespace vcl

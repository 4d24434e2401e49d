/*
 * Keeps two kinds of link between components: ownership, where the owner deletes its children, and
 * mutual free-notification. Destruction informs partners first, then deletes children, then leaves
 * the owner.
 */
#include "engine/Component.h"

#include <algorithm>

namespace {
void Erase(std::vector<TComponent*>& list, TComponent* c)
{
    list.erase(std::remove(list.begin(), list.end(), c), list.end());
}
}  // namespace

TComponent::TComponent(TComponent* owner) : owner_(owner)
{
    if (owner_) {
        owner_->components_.push_back(this);
        // Runs inside the base constructor, so the owner's handler sees only a TComponent, not the
        // derived object.
        owner_->Notification(this, TOperation::opInsert);
    }
}

TComponent::~TComponent()
{
    // Tell the partners first, while this object is still whole enough to be
    // compared by address.
    const std::vector<TComponent*> partners = std::move(freeNotifies_);
    freeNotifies_.clear();
    for (TComponent* p : partners) {
        Erase(p->freeNotifies_, this);
        p->Notification(this, TOperation::opRemove);
    }
    while (!components_.empty()) {
        // Children must come from new. The last is fetched afresh each round because its
        // destructor shrinks this list.
        TComponent* child = components_.back();
        delete child;  // its destructor removes it from components_
    }
    if (owner_) {
        Erase(owner_->components_, this);
        owner_->Notification(this, TOperation::opRemove);
    }
}

void TComponent::FreeNotification(TComponent* component)
{
    if (!component || component == this)
        return;
    // Each side is listed once, so repeated requests still bring one notification.
    if (std::find(freeNotifies_.begin(), freeNotifies_.end(), component) == freeNotifies_.end())
        freeNotifies_.push_back(component);
    if (std::find(component->freeNotifies_.begin(), component->freeNotifies_.end(), this) ==
        component->freeNotifies_.end())
        component->freeNotifies_.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* component)
{
    if (!component)
        return;
    Erase(freeNotifies_, component);
    Erase(component->freeNotifies_, this);
}

void TComponent::Notification(TComponent*, TOperation)
{
}

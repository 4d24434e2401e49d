// Components: an owner that frees what it owns, a name, and free-notification
// so that a component holding a reference to another hears of its end.
#pragma once

#include <string>
#include <vector>

enum class TOperation { opInsert, opRemove };

class TComponent {
public:
    explicit TComponent(TComponent* owner = nullptr);
    virtual ~TComponent();
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return owner_; }
    const std::vector<TComponent*>& Components() const { return components_; }
    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    // Asks that `component` be told through Notification(this, opRemove)
    // when this component is destroyed. The link is two-way, so either may
    // go first.
    void FreeNotification(TComponent* component);
    void RemoveFreeNotification(TComponent* component);

protected:
    // Called on the owner when an owned component is inserted or removed,
    // and on every free-notification partner when a component is destroyed.
    virtual void Notification(TComponent* component, TOperation operation);

private:
    TComponent* owner_;
    std::string name_;
    std::vector<TComponent*> components_;
    std::vector<TComponent*> freeNotifies_;
};

// The colour dialog: opens on its own colour (black at first; after that the
// colour last confirmed in it) and keeps its sixteen custom colours between
// runs when the user confirms.
#pragma once

#include "platform/GuiOnly.h"

#include <array>

#include "engine/Color.h"
#include "engine/Component.h"

class TColorDialog : public TComponent {
public:
    static constexpr int CustomColorCount = 16;

    explicit TColorDialog(TComponent* owner = nullptr);

    TColor Color() const { return color_; }
    void SetColor(TColor color) { color_ = color; }
    const std::array<TColor, CustomColorCount>& CustomColors() const { return custom_; }

    // Modal; true when the user confirmed, and Color() is then the chosen
    // plain RGB colour. A cancel changes nothing.
    bool Execute();

private:
    TColor color_ = clBlack;
    std::array<TColor, CustomColorCount> custom_;
};

#pragma once

#include <QComboBox>

class QWheelEvent;

namespace corvane {

/// The panel's drop-downs: they ignore the wheel unless they have focus, as
/// turning the wheel over one while scrolling the panel would otherwise
/// apply presets or read the source anew and start bakes. The ignored event
/// scrolls the panel instead.
class PanelDropDown : public QComboBox {
public:
    using QComboBox::QComboBox;

protected:
    void wheelEvent(QWheelEvent* event) override;
};

}  // namespace corvane

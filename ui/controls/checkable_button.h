#pragma once

#include <QAbstractButton>

namespace corvane {

/// The base of the window's own drawn buttons (the switch, the map tiles,
/// the strip's thumbnails and tab): a checkable QAbstractButton, so keys,
/// focus and the screen reader's view come from Qt, with the look left to
/// the subclass's paintEvent.
///
/// - A left press then a release inside it, Space, Return or Enter, or an
///   assistive tool's press all end in QAbstractButton::click(), which emits
///   `clicked`; letting go outside cancels.
/// - Who decides the checked state is a choice of the subclass: a switch
///   flips itself as any check box does; a tile or tab leaves it to its owner
///   (a click asks, and the owner's next present() shows the answer).
/// - present() of a subclass sets the checked state under a QSignalBlocker,
///   so only the user's actions are reported.
/// - Tiles and tabs left to their owner form a group with their siblings of
///   the same class, as radio buttons do: an arrow key moves the focus to the
///   nearest one that way and presses it.
class CheckableButton : public QAbstractButton {
    Q_OBJECT

public:
    enum class Checking { byClick, byOwner };

    /// `role` is what a screen reader calls it (check box, radio button, page tab).
    CheckableButton(Checking checking, int accessibleRole, QWidget* parent = nullptr);

    int accessibleRole() const { return accessibleRole_; }

protected:
    /// Focus came by the keyboard: the control draws the theme's focus ring.
    bool showsFocusRing() const { return hasFocus() && keyboardFocus_; }
    /// Shows `checked` without reporting it, and tells assistive tools when it changed.
    void showChecked(bool checked);

    void nextCheckState() override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool hitButton(const QPoint& position) const override;

private:
    void moveAlong(int key);

    Checking checking_;
    int accessibleRole_;
    bool keyboardFocus_ = false;
};

}  // namespace corvane

// One tab stop for a group of option buttons: the checked one.
#pragma once

#include <QList>
#include <QObject>

class QRadioButton;

namespace window {

/// Makes Tab and Backtab enter a group of option buttons at the checked one and leave the group
/// from there; Up and Down (Qt's own) move within the group and check as they go.
class CheckedTabStop : public QObject
{
    Q_OBJECT
public:
    /// The buttons must outlive this object; it becomes a child of the first.
    explicit CheckedTabStop(const QList<QRadioButton *> &group);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void update();

    QList<QRadioButton *> group_;
};

} // namespace window

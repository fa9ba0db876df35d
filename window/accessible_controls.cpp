// The scroll bars' readouts, the plan's words and the reading order for assistive technology.
#include "accessible_controls.h"

#include "picture_box.h"
#include "plan_words.h"
#include "scroll_bar.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QLabel>
#include <QScrollBar>
#include <QtGlobal>

namespace window {

namespace {

#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
// Qt passes "valuetext" on from 6.8. With it the bar is told as a spin button, whose value
// text screen readers speak as it is ("Distance: spin button 3 metres."); to a scroll bar's
// value Orca 48 adds a share of the range ("3 33 percent" for 3 of 1 to 10), which means
// nothing here. Without value text a spin button gains nothing, so earlier Qt, and the readers
// of its time, keep the scroll bar (Orca 43: "Distance: scroll bar 3.").
constexpr QAccessible::Role kBarRole = QAccessible::SpinBox;
#else
constexpr QAccessible::Role kBarRole = QAccessible::ScrollBar;
#endif

/// A scroll bar whose value interface speaks its readout's unit; a bar with no readout
/// attached tells its own value, as Qt's does.
class AccessibleScrollBar : public QAccessibleWidget,
                            public QAccessibleValueInterface
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    ,
                            public QAccessibleAttributesInterface
#endif
{
public:
    explicit AccessibleScrollBar(QScrollBar *bar) : QAccessibleWidget(bar, kBarRole) { }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
        if (type == QAccessible::AttributesInterface)
            return static_cast<QAccessibleAttributesInterface *>(this);
#endif
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value)
            return ReadoutNumber(unit(), bar()->value(), bar()->minimum());
        return QAccessibleWidget::text(kind);
    }

    QVariant currentValue() const override
    {
        return ReadoutValue(unit(), bar()->value(), bar()->minimum());
    }
    void setCurrentValue(const QVariant &value) override
    {
        bool isNumber = false;
        const double readout = value.toDouble(&isNumber);
        if (!isNumber)
            return;
        // The bar holds the value to its range and raises its change as for any other input.
        if (const std::optional<int> barValue = BarValue(unit(), readout, bar()->minimum()))
            bar()->setValue(*barValue);
    }
    QVariant maximumValue() const override
    {
        return ReadoutValue(unit(), bar()->maximum(), bar()->minimum());
    }
    QVariant minimumValue() const override
    {
        return ReadoutValue(unit(), bar()->minimum(), bar()->minimum());
    }
    QVariant minimumStepSize() const override
    {
        return ReadoutStep(unit(), bar()->singleStep(), bar()->minimum());
    }

#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    // Screen readers speak "valuetext" in place of a number they would format themselves: the
    // readout in words, as the description says it.
    QList<QAccessible::Attribute> attributeKeys() const override
    {
        return { QAccessible::Attribute::Custom };
    }
    QVariant attributeValue(QAccessible::Attribute key) const override
    {
        if (key != QAccessible::Attribute::Custom)
            return {};
        QHash<QString, QString> attributes;
        attributes.insert(QStringLiteral("valuetext"),
                          SpokenReadout(unit(), bar()->value(), bar()->minimum()));
        return QVariant::fromValue(attributes);
    }
#endif

private:
    QScrollBar *bar() const { return static_cast<QScrollBar *>(object()); }
    // A bar without a readout counts in its own values, which the degrees' unit leaves as
    // they are.
    ReadoutUnit unit() const
    {
        const AccessibleReadout *readout = AccessibleReadout::Of(bar());
        return readout ? readout->Unit() : ReadoutUnit::Degrees;
    }
};

QAccessibleInterface *MakeInterface(const QString &className, QObject *object)
{
    // Qt asks with each class name of the object's, the most derived first.
    if (className == QLatin1String(ScrollBar::staticMetaObject.className())) {
        if (auto *bar = qobject_cast<ScrollBar *>(object))
            return new AccessibleScrollBar(bar);
    }
    if (className == QLatin1String(view::PictureBox::staticMetaObject.className())) {
        // A picture, told by its name and its description, not a control of its own.
        if (auto *plan = qobject_cast<view::PictureBox *>(object))
            return new QAccessibleWidget(plan, QAccessible::Graphic);
    }
    return nullptr;
}

} // namespace

void InstallAccessibleInterfaces()
{
    static const bool installed = [] {
        QAccessible::installFactory(MakeInterface);
        return true;
    }();
    Q_UNUSED(installed);
}

AccessibleReadout::AccessibleReadout(QScrollBar *bar, ReadoutUnit unit, QLabel *caption)
    : QObject(bar), bar_(bar), unit_(unit)
{
    if (caption)
        caption->setBuddy(bar);
    // After the bar's own handler, which made the connection first.
    connect(bar, &QScrollBar::valueChanged, this, &AccessibleReadout::describe);
    describe();
}

const AccessibleReadout *AccessibleReadout::Of(const QScrollBar *bar)
{
    return bar->findChild<AccessibleReadout *>(QString(), Qt::FindDirectChildrenOnly);
}

void AccessibleReadout::describe()
{
    bar_->setAccessibleDescription(SpokenReadout(unit_, bar_->value(), bar_->minimum()));
}

void DescribePlan(view::PictureBox *plan, const QScrollBar *angle, const QScrollBar *distance,
                  const QScrollBar *elevation)
{
    const auto describe = [plan, angle, distance, elevation] {
        plan->setAccessibleDescription(PlanWords(static_cast<std::int16_t>(angle->value()),
                                                 static_cast<std::int16_t>(distance->value()),
                                                 static_cast<std::int16_t>(elevation->value())));
    };
    for (const QScrollBar *bar : { angle, distance, elevation })
        QObject::connect(bar, &QScrollBar::valueChanged, plan, describe);
    describe();
}

void SetReadingOrder(std::initializer_list<QWidget *> siblings)
{
    // Raising moves a widget to the end of its parent's children.
    for (QWidget *sibling : siblings)
        sibling->raise();
}

} // namespace window

// The focus mark follows its control: shown around it while it has the focus, wherever it is
// moved or put, and never a control of its own for a screen reader.
#include "focus_mark.h"

#include <QAccessible>
#include <QApplication>
#include <QTest>
#include <QWidget>

using view::FocusMark;

namespace {

/// The mark's frame in a container: what shows there beside the control, or nullptr.
const QWidget *Shown(const QWidget &container, const QWidget *control)
{
    for (const QWidget *child : container.findChildren<QWidget *>()) {
        if (child != control && child->isVisible())
            return child;
    }
    return nullptr;
}

} // namespace

class TestFocusMark : public QObject
{
    Q_OBJECT
private slots:
    void followsItsControl()
    {
        QWidget window;
        window.resize(200, 100);
        auto *left = new QWidget(&window);
        left->setGeometry(0, 0, 100, 100);
        auto *right = new QWidget(&window);
        right->setGeometry(100, 0, 100, 100);
        auto *control = new QWidget(left);
        control->setFocusPolicy(Qt::StrongFocus);
        control->setGeometry(10, 10, 30, 9);
        new FocusMark(control);
        const int listed = QAccessible::queryAccessibleInterface(left)->childCount();
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));

        control->setFocus();
        QVERIFY(Shown(*left, control));
        QCOMPARE(Shown(*left, control)->geometry(), QRect(8, 8, 34, 13));
        // Not listed beside the control.
        QCOMPARE(QAccessible::queryAccessibleInterface(left)->childCount(), listed);

        control->setGeometry(20, 30, 40, 12);
        QCOMPARE(Shown(*left, control)->geometry(), FocusMark::Around(control->geometry()));

        control->clearFocus();
        QVERIFY(!Shown(*left, control));

        control->setParent(right);
        control->show();
        control->setFocus();
        QVERIFY(!Shown(*left, control));
        QVERIFY(Shown(*right, control));
        QCOMPARE(Shown(*right, control)->geometry(), FocusMark::Around(control->geometry()));

        control->hide();
        QVERIFY(!Shown(*right, control));
    }

    void aWindowIsNotMarked()
    {
        QWidget control;
        control.setFocusPolicy(Qt::StrongFocus);
        new FocusMark(&control);
        const qsizetype windows = QApplication::topLevelWidgets().size();
        control.show();
        control.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&control));
        control.setFocus();
        QVERIFY(control.hasFocus());
        QCOMPARE(QApplication::topLevelWidgets().size(), windows);
        QVERIFY(control.findChildren<QWidget *>().isEmpty());
    }
};

QTEST_MAIN(TestFocusMark)
#include "tst_focus_mark.moc"

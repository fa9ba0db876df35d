// What each error means for the scene's life, by its kind and where it came from.
#include "decision.h"

#include <QtTest>

using life::Decision;
using life::Step;

// Qt Test keeps each table cell in a QVariant, so a type used as a column must be known to Qt's
// metatype system. The macro needs the complete type and has to stand outside any namespace.
Q_DECLARE_METATYPE(base::ErrorKind)
Q_DECLARE_METATYPE(Decision)
Q_DECLARE_METATYPE(Step)

class TestDecision : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs this table with decide() by the _data suffix and runs decide() once for each
    // row.
    void decide_data()
    {
        using Kind = base::ErrorKind;
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<Step>("step");
        QTest::addColumn<bool>("waiting");
        QTest::addColumn<bool>("ownSound");
        QTest::addColumn<Decision>("decision");
        // Cells are streamed in the order the columns were added, so a new column must be added at
        // the same place here and in the lambda's parameters.
        const auto row = [](const char *name, Kind kind, Step step, bool waiting, bool own,
                            Decision decision) {
            QTest::newRow(name) << kind << step << waiting << own << decision;
        };
        row("a failed call ends the work", Kind::Failed, Step::Control, false, true,
            Decision::Fail);
        row("a lost output is waited out", Kind::OutputLost, Step::Control, false, true,
            Decision::Wait);
        row("an output lost during Initialise too", Kind::OutputLost, Step::Initialise, false, true,
            Decision::Wait);
        row("no output at the first Initialise ends the work", Kind::NoOutput, Step::Initialise,
            false, true, Decision::Fail);
        // Differs from the row above in waiting alone: the same NoOutput at Initialise is fatal at
        // first, and more waiting once a wait is on.
        row("no output yet while waiting is more waiting", Kind::NoOutput, Step::Initialise, true,
            true, Decision::Wait);
        row("no output when built again is waited out", Kind::NoOutput, Step::Rebuild, false, true,
            Decision::Wait);
        row("a named output gone: the default plays", Kind::Gone, Step::Rebuild, false, true,
            Decision::UseDefaultOutput);
        row("a named output gone at Initialise too", Kind::Gone, Step::Initialise, false, true,
            Decision::UseDefaultOutput);
        row("a data set not offered: the engine's plays", Kind::Refused, Step::Initialise, false,
            true, Decision::UseEngineDataSet);
        row("the program's own sound unreadable ends the work", Kind::BadFile, Step::Initialise,
            false, true, Decision::Fail);
        // Differs from the row above in ownSound alone, which turns Fail into Refuse.
        row("a sound of the user's unreadable is refused", Kind::BadFile, Step::Initialise, false,
            false, Decision::Refuse);
        // Failed is fatal at Step::Control in the first row; at Step::Ask it costs just the
        // answer.
        row("a list the engine cannot give is done without", Kind::Failed, Step::Ask, false, true,
            Decision::Refuse);
    }
    void decide()
    {
        QFETCH(base::ErrorKind, kind);
        QFETCH(Step, step);
        QFETCH(bool, waiting);
        QFETCH(bool, ownSound);
        QFETCH(Decision, decision);
        // Call and reason are the same fixed text for every row, so a row's outcome rests on the
        // kind and the three context values.
        const base::Error error { "call", "reason", kind };
        QCOMPARE(life::Decide(error, { step, waiting, ownSound }), decision);
    }
};

QTEST_GUILESS_MAIN(TestDecision)
#include "tst_decision.moc"

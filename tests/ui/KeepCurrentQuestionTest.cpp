// The question whether to keep yt-dlp current: asked once, the answer
// stored, the job going on meanwhile.
#include "ui/DialogTest.h"

#include "platform/ProgramSettings.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

namespace {

const QString kQuestion = QStringLiteral("Keep yt-dlp current? Yours is 2023.03.04, 1380 days old");

// Answers every question box that opens with the button named answer, and
// counts them.
class Answerer : public QObject {
public:
    explicit Answerer(QString answer) : m_answer(std::move(answer))
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            ++asked;
            text = box->text();
            for (QAbstractButton* button : box->buttons()) {
                if (button->text() == m_answer)
                    button->click();
            }
        });
        m_timer.start(20);
    }

    int asked = 0;
    QString text;

private:
    QString m_answer;
    QTimer m_timer;
};

TEST_F(DialogTest, KeepCurrentIsAskedOnceAndTheAnswerStored)
{
    for (const char* answer : {"Keep it current", "Not now"}) {
        ProgramSettings::SetExtractorKeepCurrent(QStringLiteral("ask"));
        OpenDialog();
        ShowDialog();
        Answerer answerer{QString::fromLatin1(answer)};
        emit Job().keepCurrentOffered(kQuestion);
        // A second page job before or after the answer asks nothing.
        emit Job().keepCurrentOffered(kQuestion);
        QTest::qWait(100);
        EXPECT_EQ(answerer.asked, 1) << answer;
        EXPECT_EQ(answerer.text, kQuestion) << answer;
        EXPECT_EQ(ProgramSettings::ExtractorKeepCurrent(),
                  QString::fromLatin1(answer) == "Not now" ? QStringLiteral("no") : QStringLiteral("yes"))
            << answer;
    }
    ProgramSettings::SetExtractorKeepCurrent(QStringLiteral("no"));
}

}  // namespace

// The check that the windows' texts are drawn: a character that no font has is found in each
// kind of control that shows text, the Chinese texts of the windows are not, and a window the
// checked one owns is left to its own check.
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "AppTestSupport.h"
#include "app/Forms.h"
#include "app/GlyphCheck.h"
#include "app/Main.h"
#include "app/RunPatch.h"
#include "app/SetPath.h"

namespace pellorin::test {
namespace {

// A character of the last private use plane: no font draws it.
const QString kNoGlyph = QString::fromUcs4(U"\U0010FFFD");

TEST(GlyphCheck, FindsACharacterNoFontHasInEveryKindOfText) {
  TestApp();
  QWidget window;
  new QLabel(QStringLiteral("標籤") + kNoGlyph, &window);
  auto* rich = new QLabel(QStringLiteral("<b>粗體</b>") + kNoGlyph, &window);
  rich->setTextFormat(Qt::RichText);
  new QPushButton(QStringLiteral("確定") + kNoGlyph, &window);
  auto* box = new QGroupBox(QStringLiteral("安裝資料夾") + kNoGlyph, &window);
  new QLineEdit(QStringLiteral("C:\\遊戲\\") + kNoGlyph, box);
  new QLabel(QStringLiteral("檔案更新完成! Quiveran\n第二行"), &window);
  // Owned by the window but a window of its own.
  QDialog owned(&window);
  new QLabel(kNoGlyph, &owned);

  const QStringList found = UndrawnCharacters(window);
  EXPECT_EQ(found, (QStringList{QStringLiteral("U+10FFFD in 「標籤") + kNoGlyph + QStringLiteral("」"),
                                QStringLiteral("U+10FFFD in 「粗體") + kNoGlyph + QStringLiteral("」"),
                                QStringLiteral("U+10FFFD in 「確定") + kNoGlyph + QStringLiteral("」"),
                                QStringLiteral("U+10FFFD in 「安裝資料夾") + kNoGlyph + QStringLiteral("」"),
                                QStringLiteral("U+10FFFD in 「C:\\遊戲\\") + kNoGlyph + QStringLiteral("」")}));
  EXPECT_EQ(UndrawnCharacters(owned).size(), 1);
}

TEST(GlyphCheck, TheProgramsWindowsAreDrawnWhole) {
  TestApp();
  FakePrefix prefix(R"("workpath"="C:\\Games\\\x904a\x6232\\")");
  Kit kit;
  ApplicationForms forms(kit.Program());
  for (const QWidget* form : std::initializer_list<const QWidget*>{MainForm, SetPathForm, RunForm}) {
    EXPECT_EQ(UndrawnCharacters(*form), QStringList{}) << form->windowTitle().toStdString();
  }
}

}  // namespace
}  // namespace pellorin::test

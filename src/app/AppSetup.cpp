#include "app/AppSetup.h"

#include <QApplication>
#include <QFileInfo>
#include <QFont>
#include <QIcon>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

// Resources of a static library must be registered by name, outside any namespace.
static void RegisterResources() { Q_INIT_RESOURCE(pellorin); }

namespace pellorin {

QString ApplicationTitle(const QString& executablePath) {
  QString name = QFileInfo(executablePath).fileName();
  const qsizetype dot = name.indexOf(QLatin1Char('.'));
  if (dot >= 0) name.truncate(dot);
  return name.left(1) + name.mid(1).toLower();
}

void InstallFontSubstitutions() {
  const QString ming = QStringLiteral("AR PL UMing TW");
  QFont::insertSubstitution(QStringLiteral("細明體"), ming);
  QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"), {QStringLiteral("DejaVu Sans"), ming});
}

void SetUpApplication(QApplication& app) {
  RegisterResources();
  QCoreApplication::setApplicationName(ApplicationTitle(QCoreApplication::applicationFilePath()));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/MAINICON")));
  InstallFontSubstitutions();

  auto translator = std::make_unique<QTranslator>();
  if (!translator->load(QStringLiteral("qt_zh_TW"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) return;
  translator->setParent(&app);
  QCoreApplication::installTranslator(translator.release());
}

}  // namespace pellorin

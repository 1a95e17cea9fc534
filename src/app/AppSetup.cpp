/*
 * Prepares the application object before windows exist: resources are registered first, because
 * the icon and the translation are both loaded from ":/" paths. The title is derived from the
 * program's path, and a translation that fails to load is dropped while the rest of the setup
 * stands.
 */
#include "app/AppSetup.h"

#include <QApplication>
#include <QFileInfo>
#include <QFont>
#include <QIcon>
#include <QTranslator>
#include <memory>

// Resources of a static library must be registered by name, outside any namespace.
static void RegisterResources() {
  Q_INIT_RESOURCE(pellorin);
  Q_INIT_RESOURCE(translations);
}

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

void SetUpApplication(QApplication& app, const QString& programPath) {
  RegisterResources();
  QCoreApplication::setApplicationName(ApplicationTitle(programPath));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/MAINICON")));
  InstallFontSubstitutions();

  auto translator = std::make_unique<QTranslator>();
  // The standard buttons' texts are Qt's base module's (translations.qrc).
  if (!translator->load(QStringLiteral("qtbase_zh_TW"), QStringLiteral(":/translations"))) return;
  // installTranslator does not take ownership, so the application becomes the parent and deletes
  // the translator; only then may the unique_ptr let go of it.
  translator->setParent(&app);
  QCoreApplication::installTranslator(translator.release());
}

}  // namespace pellorin

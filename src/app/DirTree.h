#pragma once
// The folder chooser's directory tree: the machine's folders below the root "/", which
// stands for the drive. Folders only; the path it reports has no trailing separator, except
// the root, which keeps its own.
#include <QString>
#include <QItemSelection>
#include <QTreeView>

class QFileSystemModel;

namespace pellorin {

class TLsDirTree21 : public QTreeView {
  Q_OBJECT

public:
  explicit TLsDirTree21(QWidget* parent = nullptr);

  // The path of the folder last selected, "" before any selection.
  QString SelectedPath() const { return selectedPath_; }

signals:
  // The user selected a folder or the drive.
  void DirChange(const QString& path);

private:
  void SelectionChanged(const QItemSelection& selected);

  QFileSystemModel* model_;
  QString selectedPath_;
};

}  // namespace pellorin

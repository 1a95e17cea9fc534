#include "app/DirTree.h"

#include <QFileSystemModel>
#include <QHeaderView>
#include <QItemSelectionModel>

namespace pellorin {

TLsDirTree21::TLsDirTree21(QWidget* parent) : QTreeView(parent), model_(new QFileSystemModel(this)) {
  // Hidden folders stay listed: a Wine prefix, where the game is installed, usually is one.
  model_->setFilter(QDir::AllDirs | QDir::Drives | QDir::NoDotAndDotDot | QDir::Hidden);
  model_->setReadOnly(true);
  model_->setRootPath(QStringLiteral("/"));
  setModel(model_);

  // Only the names: no size, type or date columns, no header.
  for (int column = 1; column < model_->columnCount(); ++column) hideColumn(column);
  header()->hide();
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setFocusPolicy(Qt::StrongFocus);

  // It starts with the drive open and nothing selected.
  expand(model_->index(QStringLiteral("/")));

  // A selection, not the current item: the tree makes its first item current without
  // selecting it when it takes the focus, and that must not replace a typed path.
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this](const QItemSelection& selected) { SelectionChanged(selected); });
}

void TLsDirTree21::SelectionChanged(const QItemSelection& selected) {
  if (selected.indexes().isEmpty()) return;
  // The model reports folders without a trailing separator and the root as "/".
  selectedPath_ = model_->filePath(selected.indexes().first());
  emit DirChange(selectedPath_);
}

}  // namespace pellorin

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

  connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) { CurrentChanged(current); });
}

void TLsDirTree21::CurrentChanged(const QModelIndex& current) {
  if (!current.isValid()) return;
  // The model reports folders without a trailing separator and the root as "/".
  selectedPath_ = model_->filePath(current);
  emit DirChange(selectedPath_);
}

}  // namespace pellorin

// The list model over engine items: a sound Qt model, shared items, a
// reset only for new items, and the engine's selection marked.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QBrush>
#include <QSignalSpy>

#include "host/qt/items_model.h"
#include "host/qt/look.h"
#include "tests/qt/qt_window.h"

namespace trovix::testing {
namespace {

engine::Items items(std::vector<std::string> names) {
    return std::make_shared<const std::vector<std::string>>(std::move(names));
}

TEST(ItemsModel, ResetsOnlyForOtherItemsAndMarksTheSelection) {
    ensureApplication();
    qt::ItemsModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);

    const engine::Items first = items({"C:\\", "C:\\DATA\\", "C:\\caf\xc3\xa9\\", "C:\\\xff\\"});
    model.setItems(first);
    model.setItems(first);
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(model.items().get(), first.get());
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.data(model.index(2), Qt::DisplayRole).toString(),
              QString::fromUtf8("C:\\caf\xc3\xa9\\"));
    // A name that is not UTF-8 still shows, lossily.
    EXPECT_TRUE(model.data(model.index(3), Qt::DisplayRole).toString().startsWith("C:\\"));

    model.setSelection(2);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(model.data(model.index(1), Qt::BackgroundRole).value<QBrush>().color(),
              qt::kSelection);
    EXPECT_FALSE(model.data(model.index(0), Qt::BackgroundRole).isValid());
    model.setSelection(3);
    EXPECT_EQ(changes.count(), 3);  // the old row and the new one
    EXPECT_FALSE(model.data(model.index(1), Qt::BackgroundRole).isValid());

    model.setItems(items({"A:"}));
    EXPECT_EQ(resets.count(), 2);
    EXPECT_EQ(model.rowCount(), 1);
    model.setItems(nullptr);
    EXPECT_EQ(model.rowCount(), 0);
}

}  // namespace
}  // namespace trovix::testing

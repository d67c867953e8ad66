#pragma once

#include "services/AccountRecords.h"
#include "ui/mainwindow/MainWindowSection.h"

#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class BrandLabel;
class ClickableChip;
class SidebarItemCell;
class QLabel;

// The main window's left column: the brand header, ten rows (eight sections and two dividers) and
// the account chip. A click or an arrow key reports the chosen section through onSelect; select()
// moves the selection without a report. The chip names the user read when the sidebar is first
// shown and opens Settings.
class SidebarViewController : public QWidget {
    Q_OBJECT
public:
    struct Row {
        std::optional<MainWindowSection> section; // none: a divider
        const char* symbol = nullptr;
    };
    static const std::array<Row, 10>& rows();
    static constexpr int columnWidth = 200;

    explicit SidebarViewController(QWidget* parent = nullptr);

    // Called with the section of a row the user chose, or Settings from the chip.
    std::function<void(MainWindowSection)> onSelect;
    // Who the chip names: read once, when the sidebar is first shown.
    void setUserReader(std::function<std::optional<AuthUser>()> reader);

    // Moves the selection to the section's row without reporting it.
    void select(MainWindowSection section);
    std::optional<int> selectedRow() const { return selected_; }
    // The row widget at an index (a SidebarItemCell for items).
    QWidget* rowWidget(int index) const { return rowWidgets_[size_t(index)]; }
    SidebarItemCell* cell(int index) const;
    ClickableChip* accountChip() const { return chip_; }
    BrandLabel* headerLabel() const { return headerLabel_; }
    QString chipName() const;
    QString chipInitial() const;
    void accountChipTapped();

    // The chip's name for a user: the first name, else the display name's first word, else "You".
    static QString displayName(const std::optional<AuthUser>& user);
    // The name's first character, upper-cased.
    static QString initial(const QString& name);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildChip();
    void loadAccount();
    void setSelectedRow(std::optional<int> row, bool report);

    std::array<QWidget*, 10> rowWidgets_{};
    std::optional<int> selected_;
    std::function<std::optional<AuthUser>()> userReader_;
    bool accountLoaded_ = false;
    BrandLabel* headerLabel_ = nullptr;
    ClickableChip* chip_ = nullptr;
    BrandLabel* chipName_ = nullptr;
    BrandLabel* chipInitial_ = nullptr;
};

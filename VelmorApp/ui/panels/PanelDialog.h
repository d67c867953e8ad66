#pragma once

#include <QDialog>
#include <QString>

class BrandButton;
class BrandLabel;

// The settings page's modal dialog: an optional critical symbol, a bold title, an explanation, an
// accessory (fields) and two buttons, the confirming one last and default. Return presses the
// confirming button while it is enabled; Escape and the other button cancel.
class PanelDialog : public QDialog {
    Q_OBJECT
public:
    enum class Style { plain, critical };

    PanelDialog(const QString& title, const QString& informativeText, QWidget* accessory,
                const QString& confirmTitle, const QString& cancelTitle, Style style,
                QWidget* parent = nullptr);

    BrandButton* confirmButton() const { return confirm_; }
    BrandButton* cancelButton() const { return cancel_; }
    QWidget* accessory() const { return accessory_; }
    QString titleText() const;
    QString informativeText() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    BrandLabel* title_ = nullptr;
    BrandLabel* informative_ = nullptr;
    QWidget* accessory_ = nullptr;
    BrandButton* confirm_ = nullptr;
    BrandButton* cancel_ = nullptr;
};

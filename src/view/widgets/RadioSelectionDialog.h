#pragma once

#include "view/widgets/SelectionDialogBase.h"
#include "view/widgets/bloc/CaseAssemblySelectionLink.h"

#include <QList>
#include <QPointer>
#include <QVariant>
#include <functional>
#include <optional>

class QVBoxLayout;

// A single choice from a list of cards, each with a radio button, a title and a second line.
// Generic over the item type (items travel as QVariant). "Done" closes with the chosen item
// (nothing when none was ever chosen); the close button closes with nothing.
class RadioSelectionDialog : public SelectionDialogBase {
    Q_OBJECT
public:
    struct Options {
        QString title;
        QVariantList items;
        std::function<QString(const QVariant&)> titleText;
        std::function<QString(const QVariant&)> secondLine;
        std::optional<int> initialChoice; // position in items
        // The package details state, whose address loading shows a spinner; may be absent.
        CaseAssemblySelectionLink* link = nullptr;
        std::function<void(std::optional<QVariant>)> onResult;
    };

    static inline const QString kAddressTitle = QStringLiteral("Select Address");

    // The shipping address choice of the package details.
    static Options addressChoice(const QList<AddressModel>& addresses, qint64 packageAddressId,
                                 CaseAssemblySelectionLink* link);

    RadioSelectionDialog(QWidget* window, Options options);
    ~RadioSelectionDialog() override;

    std::optional<int> selectedIndex() const { return m_selected; }

protected:
    void dismissRequested() override;

private:
    void renderContent();
    void select(int index);

    Options m_options;
    std::optional<int> m_selected;
    QVBoxLayout* m_contentLayout = nullptr;
    QPointer<QWidget> m_content;
    QList<QWidget*> m_cards;
};

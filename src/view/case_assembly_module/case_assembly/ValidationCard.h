#pragma once

// One slide's validation verdict: short label, accession and stain, numbered messages and one
// button per offered action. The card only draws; each button runs the callback given for it.

#include "data/models/CaseAssemblyValidationModels.h"

#include <QFrame>
#include <functional>

struct ValidationCardActions {
    std::function<void()> isolate;
    std::function<void()> remove;
    std::function<void()> ignore;
    std::function<void()> assign;
    std::function<void()> override;
};

class ValidationCard : public QFrame {
    Q_OBJECT
public:
    ValidationCard(const ValidationResultModal& result, ValidationCardActions actions, bool selected,
                   const QString& slideLabelId, const QString& accessionNumber, QWidget* parent = nullptr);

    bool isSelected() const { return m_selected; }
    static QString convertLabel(const QString& label);

private:
    bool m_selected = false;
};

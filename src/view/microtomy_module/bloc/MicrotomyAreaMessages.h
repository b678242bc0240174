/*
 * Holds the texts shown to the technician as shared constants, with two functions for those that
 * name a material or cassette. The holder inherits the struct, which makes the constants reachable
 * through its own class name. Being inline, they have one definition however many sources include
 * the header. There is no per-object data, so the inheritance adds no state.
 */
#pragma once

// What the microtomy area holder says to the technician (snack bars and its reason popup),
// written once.

#include <QString>

struct MicrotomyAreaMessages {
    static inline const QString kInvalidMaterial = QStringLiteral("Invalid Material");
    static inline const QString kNotProcessing = QStringLiteral("Case is not in Processing Stage.");
    static inline const QString kAlreadyOpened = QStringLiteral("Scanned cassette is already opened.");
    static inline const QString kPreviousStage =
        QStringLiteral("Complete the previous stage of this material to proceed.");
    static inline const QString kNoRecords = QStringLiteral("No Records Found.");
    static inline const QString kNotCompleted = QStringLiteral("Some of the cassettes are not completed.");
    static inline const QString kSaveFailed = QStringLiteral("Failed to Save Data.");
    static inline const QString kAlreadyVerified = QStringLiteral("Slide is already verified.");
    static inline const QString kVerified = QStringLiteral("Slide Verified.");
    static inline const QString kScanAll = QStringLiteral("Scan all the slides to proceed.");
    static inline const QString kReverify = QStringLiteral("Reverify the unstained slides to proceed.");
    static inline const QString kWrongSlide = QStringLiteral("Wrong Slide");
    static inline const QString kAutoSaved = QStringLiteral("Data Auto Saved.");
    static inline const QString kSaved = QStringLiteral("Data saved successfully.");
    static inline const QString kSlideAdded = QStringLiteral("Slide added successfully");
    // Differs from kSaved and kStainsSaved only in capitals and the full stop. Code that checks a
    // message should compare with the constant, not with typed text.
    static inline const QString kSlideEdited = QStringLiteral("Data saved successfully");
    static inline const QString kSlideReplaced = QStringLiteral("Slide Replaced Successfully.");
    static inline const QString kSlideSwapped = QStringLiteral("Slide swaped successfully.");
    static inline const QString kSlideDeleted = QStringLiteral("Slide deleted successfully");
    static inline const QString kSlideDeleteFailed = QStringLiteral("Failed to delete slide");
    static inline const QString kStainsSaved = QStringLiteral("Data Saved Successfully.");
    static inline const QString kStainDeleted = QStringLiteral("Stain Deleted Successfully.");
    static inline const QString kStainDeleteFailed = QStringLiteral("Failed to Delete Stain.");
    static inline const QString kPrintInitiated = QStringLiteral("Print is initiated");
    static inline const QString kPrintFailed = QStringLiteral("Something went wrong");
    static inline const QString kOverrideReasonTitle = QStringLiteral("Override Reason");

    // The label goes in as given and the full stop is added here, so "A1" ends the sentence with
    // "validation of A1." and a caller passes no punctuation.
    static QString overrideReasonPrompt(const QString& materialLabel)
    {
        return QStringLiteral("Please enter the reason for overriding the previous state validation of ") +
               materialLabel + QStringLiteral(".");
    }
    // After a Finish; cassetteName as shown in the header.
    static QString completed(const QString& cassetteName, bool savedEdits)
    {
        // The parentheses are needed because + binds tighter than the conditional; without them
        // the name and the full stop would join only the second text. For "A1", true gives "Data
        // saved and Microtomy completed for A1." and false gives "Microtomy completed for A1."
        return (savedEdits ? QStringLiteral("Data saved and Microtomy completed for ")
                           : QStringLiteral("Microtomy completed for ")) +
               cassetteName + QStringLiteral(".");
    }
};

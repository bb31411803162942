#pragma once

#include <QFlags>

namespace grid {

/// What the grid shows and allows.
enum Option : unsigned {
    dgEditing = 1u << 0,       ///< cells can be edited
    dgTitles = 1u << 1,        ///< a title row
    dgIndicator = 1u << 2,     ///< the indicator column left of the data columns
    dgColumnResize = 1u << 3,  ///< columns can be resized and moved with the mouse
    dgColLines = 1u << 4,      ///< lines between columns
    dgRowLines = 1u << 5,      ///< lines between rows
    dgTabs = 1u << 6,          ///< Tab moves between columns instead of leaving the grid
    dgConfirmDelete = 1u << 7, ///< deleting a row asks first
    dgCancelOnExit = 1u << 8,  ///< leaving the grid discards an unchanged new row
    dgWordWrap = 1u << 9       ///< rows one text line high, text clipped to the cell
};
Q_DECLARE_FLAGS(Options, Option)

/// The grid's default options.
inline constexpr Options kDefaultOptions = Options(dgEditing) | dgTitles | dgIndicator | dgColumnResize |
                                           dgColLines | dgRowLines | dgTabs | dgConfirmDelete |
                                           dgCancelOnExit | dgWordWrap;

/// What the keyboard may do to rows.
enum KeyOption : unsigned {
    dgEnterToTab = 1u << 0,  ///< Enter acts as Tab
    dgAllowDelete = 1u << 1, ///< Ctrl+Delete deletes the current row
    dgAllowInsert = 1u << 2  ///< Insert, and moving past the last row, add rows
};
Q_DECLARE_FLAGS(KeyOptions, KeyOption)

/// How cell controls behave.
enum EditControlOption : unsigned {
    ecoCheckboxSingleClick = 1u << 0, ///< one click toggles a check box, also in a cell that was not current
    ecoSearchOwnerForm = 1u << 1      ///< cell controls are looked up among the whole window's components
};
Q_DECLARE_FLAGS(EditControlOptions, EditControlOption)

/// How memo cells without a cell control are shown and edited.
enum MemoAttribute : unsigned {
    mSizeable = 1u << 0, ///< the memo dialog can be resized
    mWordWrap = 1u << 1, ///< the memo dialog wraps lines
    mGridShow = 1u << 2  ///< memo cells show their text instead of "(Memo)"
};
Q_DECLARE_FLAGS(MemoAttributes, MemoAttribute)

inline constexpr MemoAttributes kDefaultMemoAttributes = MemoAttributes(mSizeable) | mWordWrap;

} // namespace grid

Q_DECLARE_OPERATORS_FOR_FLAGS(grid::Options)
Q_DECLARE_OPERATORS_FOR_FLAGS(grid::KeyOptions)
Q_DECLARE_OPERATORS_FOR_FLAGS(grid::EditControlOptions)
Q_DECLARE_OPERATORS_FOR_FLAGS(grid::MemoAttributes)

#pragma once

class QFileDialog;

namespace ZQWC {

// Shows a file dialog to the user and returns when it is closed: the program runs it
// modally, the tests answer it as a user would without a modal loop.
class IFileDialogRunner {
public:
    virtual ~IFileDialogRunner() = default;
    // QDialog::Accepted when the user confirmed a file, QDialog::Rejected otherwise.
    virtual int Run(QFileDialog& dialog) = 0;
};

// Runs the dialog in its own modal loop.
class CModalFileDialogRunner : public IFileDialogRunner {
public:
    int Run(QFileDialog& dialog) override;
};

}  // namespace ZQWC

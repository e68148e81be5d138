// The figure file's open and save dialogs, answered later by the program's file chooser.
#include <string>
#include <utility>

#include "core/figure.hpp"
#include "io/figure_serializer.hpp"
#include "io/file_chooser.hpp"

namespace quorvel {
namespace {

ui::FileDialogRequest figure_dialog(ui::FileDialogRequest::Kind kind) {
    ui::FileDialogRequest request;
    request.kind = kind;
    request.patterns = {"*.quorvel"};
    request.filter_description = "Quorvel Figure (*.quorvel)";
    return request;
}

// Runs `operation` on the figure found when the path arrives; false when the dialog was
// cancelled or the figure has gone meanwhile. `operation` sets why it failed when it knows.
template <typename Operation>
ui::FileDialogDone when_chosen(FigureLookup lookup, FigureFileDone done, FigureFileFailed failed,
                               Operation operation) {
    return [lookup = std::move(lookup), done = std::move(done), failed = std::move(failed),
            operation](const std::string& path) {
        bool ok = false;
        if (!path.empty() && lookup) {
            if (Figure* figure = lookup()) {
                std::string why;
                ok = operation(path, *figure, why);
                if (!ok && failed) failed(path, why);
            }
        }
        if (done) done(ok);
    };
}

}  // namespace

void FigureSerializer::save_with_dialog(FigureLookup figure, FigureFileDone done,
                                        FigureFileFailed failed, FigureFileSaved saved) {
    auto request = figure_dialog(ui::FileDialogRequest::Kind::Save);
    request.title = "Save Figure";
    // Suggested in the folder of the last figure file chosen, else at home.
    request.default_path = "figure.quorvel";
    ui::request_file(
        std::move(request),
        when_chosen(std::move(figure), std::move(done), std::move(failed),
                    [saved = std::move(saved)](const std::string& path, Figure& f,
                                               std::string& why) {
                        if (!save(path, f, &why)) return false;
                        if (saved) saved(path);
                        return true;
                    }));
}

void FigureSerializer::load_with_dialog(FigureLookup figure, FigureFileDone done,
                                        FigureFileFailed failed, FigureAccepted accepted) {
    auto request = figure_dialog(ui::FileDialogRequest::Kind::Open);
    request.title = "Open Figure";
    ui::request_file(
        std::move(request),
        when_chosen(std::move(figure), std::move(done), std::move(failed),
                    [accepted = std::move(accepted)](const std::string& path, Figure& f,
                                                     std::string& why) {
                        return load(path, f, accepted, &why);
                    }));
}

}  // namespace quorvel

/*
 * Passes information and message texts to the wrapped Ui, or, while production is active, raises
 * them as Noticed instead.
 */
#include "app/ProductionUi.h"

namespace app {

void ProductionUi::showInformation(const std::string& text) {
    if (!active_) return inner_.showInformation(text);
    Noticed(text);
}

void ProductionUi::showMessage(const std::string& text) {
    if (!active_) return inner_.showMessage(text);
    Noticed(text);
}

}  // namespace app

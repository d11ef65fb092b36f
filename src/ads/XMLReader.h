#pragma once
// The remote configuration reader: at start it fetches the common document
// (root "GameData") and the menu-ad document (root "games") and copies their
// values into the scheduler on the same object, with the menu advertisement
// and more-games pictures. Nothing is stored: each run fetches anew, and a
// run without network keeps the built-in values.

#include "engine/object.h"
#include "engine/sequence.h"
#include "engine/xml.h"

#include <string>

namespace Halvorn::Ads {

class AdManager;

class XMLReader : public engine::Behaviour {
public:
    void Start() override;

    // Parse a document's text and copy what it gives into `manager`; what the
    // document does not give (or gives wrong) keeps its value, and the log
    // says which. The common document may start the more-games downloads.
    void ApplyCommonDocument(const std::string& text, AdManager& manager);
    void ApplyMenuAdDocument(const std::string& text, AdManager& manager);

    int nextMGIndex() const { return NextMGIndex; }
    bool moreGamesBuilt() const { return moreGamesBuilt_; }

private:
    enum class Document { Common, MenuAd };
    engine::Sequence Fetch(Document which);
    void ReadCommon(const engine::XmlElement& gameData, AdManager& manager);
    void ReadMoreGames(const engine::XmlElement& moregames, AdManager& manager);
    void ReadMenuAd(const engine::XmlElement& games, AdManager& manager);
    engine::Sequence DownloadMoreGames(engine::Ref<AdManager> manager);
    engine::Sequence DownloadMenuAd(engine::Ref<AdManager> manager);

    int NextMGIndex = 0;
    bool moreGamesBuilt_ = false;
};

}  // namespace Halvorn::Ads

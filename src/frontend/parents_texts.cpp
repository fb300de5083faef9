/*
 * Holds a fixed table of translated texts and looks words up in it by key and language. A system
 * locale is first cut down to its language code and matched against the supported codes; the
 * code's position then picks the column in the row of the wanted key. The gate's request is built
 * from the same table, by putting digit words into a template. A text object runs the whole path
 * once as it awakes, using its own name as the key. The views handed out point into constant data
 * and stay valid for the whole run.
 */
#include "frontend/parents_texts.hpp"

#include <array>
#include <cctype>

namespace loaf {
namespace {

// The position of a code here is the column of its words in every row below, so reordering this
// list alone would mix up the languages. The first entry is also the fallback. A new language
// needs both array sizes raised and a text added at the end of every row.
constexpr std::array<std::string_view, 8> kLanguages{"en", "de", "fr", "es", "pt", "it", "nl", "pl"};

// One row of the table. A row with fewer than eight texts still compiles: the missing ones become
// empty views, which the lookup returns just as it does for an unknown key.
struct Words {
  std::string_view key;
  std::array<std::string_view, 8> in;  // in the order of kLanguages
};

// clang-format off
constexpr Words kWords[] = {
  {"noticeTitle", {"For grown-ups", "Für Erwachsene", "Pour les adultes", "Para adultos", "Para adultos",
                   "Per gli adulti", "Voor volwassenen", "Dla dorosłych"}},
  {"gateTitle", {"For grown-ups", "Für Erwachsene", "Pour les adultes", "Para adultos", "Para adultos",
                 "Per gli adulti", "Voor volwassenen", "Dla dorosłych"}},
  // The gate's request: {1}, {2} and {3} are the three digits it asks for, written out.
  {"gateHint", {"Tap {1}, {2}, {3}.", "Tippen Sie auf {1}, {2}, {3}.", "Touchez {1}, {2}, {3}.",
                "Toque {1}, {2}, {3}.", "Toque em {1}, {2}, {3}.", "Toccate {1}, {2}, {3}.",
                "Tik op {1}, {2}, {3}.", "Dotknij: {1}, {2}, {3}."}},
  {"digit0", {"zero", "null", "zéro", "cero", "zero", "zero", "nul", "zero"}},
  {"digit1", {"one", "eins", "un", "uno", "um", "uno", "één", "jeden"}},
  {"digit2", {"two", "zwei", "deux", "dos", "dois", "due", "twee", "dwa"}},
  {"digit3", {"three", "drei", "trois", "tres", "três", "tre", "drie", "trzy"}},
  {"digit4", {"four", "vier", "quatre", "cuatro", "quatro", "quattro", "vier", "cztery"}},
  {"digit5", {"five", "fünf", "cinq", "cinco", "cinco", "cinque", "vijf", "pięć"}},
  {"digit6", {"six", "sechs", "six", "seis", "seis", "sei", "zes", "sześć"}},
  {"digit7", {"seven", "sieben", "sept", "siete", "sete", "sette", "zeven", "siedem"}},
  {"digit8", {"eight", "acht", "huit", "ocho", "oito", "otto", "acht", "osiem"}},
  {"digit9", {"nine", "neun", "neuf", "nueve", "nove", "nove", "negen", "dziewięć"}},
  {"soundLabel", {"Sound effects", "Soundeffekte", "Effets sonores", "Efectos de sonido", "Efeitos sonoros",
                  "Effetti sonori", "Geluidseffecten", "Efekty dźwiękowe"}},
  {"musicLabel", {"Music", "Musik", "Musique", "Música", "Música", "Musica", "Muziek", "Muzyka"}},
  {"assistLabel", {"Assist mode", "Hilfsmodus", "Mode assistance", "Modo asistido", "Modo assistido",
                   "Modalità assistita", "Hulpmodus", "Tryb pomocy"}},
  {"assistHint", {"A tap anywhere, or a short swipe toward the goal, does the task.",
                  "Ein Tippen irgendwo oder ein kurzes Wischen zum Ziel erledigt die Aufgabe.",
                  "Toucher n'importe où, ou glisser un peu vers le but, fait la tâche.",
                  "Un toque en cualquier sitio, o deslizar un poco hacia la meta, hace la tarea.",
                  "Um toque em qualquer lugar, ou um deslize curto rumo ao alvo, faz a tarefa.",
                  "Un tocco ovunque, o un breve scorrimento verso la meta, fa il compito.",
                  "Eén tik waar dan ook, of een korte veeg naar het doel, doet de taak.",
                  "Dotknięcie w dowolnym miejscu lub krótki ruch w stronę celu wykonuje zadanie."}},
  {"noticeKeeps", {"This game keeps four small settings on this device and nothing more: sound effects, music, "
                   "assist mode, and whether its request to be rated has been answered.",
                   "Das Spiel speichert auf diesem Gerät nur vier kleine Einstellungen: Soundeffekte, Musik, "
                   "Hilfsmodus und ob die Bitte um eine Bewertung beantwortet wurde.",
                   "Le jeu ne garde que quatre petits réglages sur cet appareil : effets sonores, musique, "
                   "mode assistance, et si sa demande d'évaluation a reçu une réponse.",
                   "El juego solo guarda cuatro pequeños ajustes en este dispositivo: efectos de sonido, "
                   "música, modo asistido y si se ha respondido a su petición de valoración.",
                   "O jogo guarda apenas quatro pequenas definições neste dispositivo: efeitos sonoros, "
                   "música, modo assistido e se o pedido de avaliação já foi respondido.",
                   "Il gioco conserva su questo dispositivo solo quattro piccole impostazioni: effetti "
                   "sonori, musica, modalità assistita e se alla richiesta di valutazione si è risposto.",
                   "Het spel bewaart op dit apparaat alleen vier kleine instellingen: geluidseffecten, "
                   "muziek, hulpmodus en of het verzoek om een beoordeling is beantwoord.",
                   "Gra przechowuje na tym urządzeniu tylko cztery drobne ustawienia: efekty dźwiękowe, "
                   "muzykę, tryb pomocy oraz to, czy odpowiedziano na prośbę o ocenę."}},
  {"noticeSends", {"It sends nothing about your child anywhere.",
                   "Es sendet nichts über Ihr Kind irgendwohin.",
                   "Il n'envoie rien sur votre enfant, nulle part.",
                   "No envía nada sobre su hijo a ningún sitio.",
                   "Não envia nada sobre a sua criança para lugar nenhum.",
                   "Non invia nulla sul vostro bambino, da nessuna parte.",
                   "Het stuurt niets over uw kind ergens naartoe.",
                   "Nie wysyła nigdzie żadnych informacji o Twoim dziecku."}},
  {"noticeAds", {"Its ads are the game's own house ads, bundled with it; none come from the internet.",
                 "Seine Werbung ist die hauseigene des Spiels und wird mitgeliefert; nichts davon kommt aus "
                 "dem Internet.",
                 "Ses publicités sont celles du jeu, livrées avec lui ; aucune ne vient d'Internet.",
                 "Sus anuncios son los del propio juego, incluidos en él; ninguno viene de internet.",
                 "Os seus anúncios são do próprio jogo e vêm com ele; nenhum vem da internet.",
                 "Le sue pubblicità sono quelle del gioco, incluse con esso; nessuna arriva da internet.",
                 "De advertenties zijn die van het spel zelf en zitten erin; geen enkele komt van internet.",
                 "Jej reklamy to własne reklamy gry, dołączone do niej; żadna nie pochodzi z internetu."}},
  {"noticePolicy", {"The full privacy policy opens in your web browser.",
                    "Die vollständige Datenschutzerklärung öffnet sich in Ihrem Webbrowser.",
                    "La politique de confidentialité complète s'ouvre dans votre navigateur.",
                    "La política de privacidad completa se abre en su navegador.",
                    "A política de privacidade completa abre no seu navegador.",
                    "L'informativa completa sulla privacy si apre nel vostro browser.",
                    "Het volledige privacybeleid opent in uw webbrowser.",
                    "Pełna polityka prywatności otworzy się w przeglądarce."}},
  {"noticeHome", {"To keep the game on this device, choose “Add to Home screen” in the browser's menu.",
                  "Um das Spiel auf dem Gerät zu behalten, wählen Sie im Browsermenü „Zum Startbildschirm hinzufügen“.",
                  "Pour garder le jeu sur l'appareil, choisissez « Ajouter à l'écran d'accueil » dans le menu du navigateur.",
                  "Para tener el juego en el dispositivo, elija «Añadir a pantalla de inicio» en el menú del navegador.",
                  "Para manter o jogo no dispositivo, escolha «Adicionar ao ecrã principal» no menu do navegador.",
                  "Per tenere il gioco sul dispositivo, scegliete «Aggiungi a schermata Home» nel menu del browser.",
                  "Om het spel op dit apparaat te houden, kiest u „Toevoegen aan startscherm” in het browsermenu.",
                  "Aby zachować grę na tym urządzeniu, wybierz „Dodaj do ekranu głównego” w menu przeglądarki."}},
  {"letsPlayText", {"Let's play", "Los geht's", "On joue !", "¡A jugar!", "Vamos jogar", "Giochiamo",
                    "Spelen maar", "Gramy!"}},
  {"GoText", {"Read policy", "Datenschutz", "Lire la politique", "Leer la política", "Ler a política",
              "Leggi l'informativa", "Beleid lezen", "Czytaj politykę"}},
  {"loadingText", {"Loading", "Lädt", "Chargement", "Cargando", "Carregando", "Caricamento", "Laden",
                   "Ładowanie"}},
};
// clang-format on

std::string primaryTag(std::string_view locale) {
  // Cuts a locale down to its lower-case language part: "pt_BR" gives "pt", "DE" gives "de" and
  // "de_DE.UTF-8" gives "de". An empty locale, or one that begins with a separator, gives an empty
  // tag, which matches no language.
  std::string tag;
  for (char c : locale) {
    if (c == '-' || c == '_' || c == '.' || c == '@') break;
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which a plain char can hold for bytes outside ASCII.
    tag += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return tag;
}

}  // namespace

std::span<const std::string_view> parentsLanguages() {
  return kLanguages;
}

// The outer loop runs over the preferences, so the reader's order decides and not the order of the
// table: {"ja", "nl-BE", "de"} gives "nl", although "de" stands earlier in the list of languages.
// An empty list, or one without a match, gives "en".
std::string_view parentsLanguage(const std::vector<std::string>& preferred) {
  for (const std::string& p : preferred) {
    const std::string tag = primaryTag(p);
    for (std::string_view l : kLanguages) {
      // Returns the table's own view and not the local tag, whose characters are gone once the
      // function returns.
      if (tag == l) return l;
    }
  }
  return kLanguages.front();
}

// Both arguments must match exactly, including case: the language has to be a code such as "de",
// since "de-AT" finds nothing here. Pass locales through parentsLanguage first. There is no
// fallback to English at this point, so callers have to handle an empty result.
std::string_view parentsWords(std::string_view key, std::string_view language) {
  for (const Words& w : kWords) {
    if (w.key != key) continue;
    for (std::size_t i = 0; i < kLanguages.size(); ++i) {
      if (kLanguages[i] == language) return w.in[i];
    }
  }
  return {};
}

// Fills the template one digit at a time. For "de" and the digits 3, 0, 7, "Tippen Sie auf {1},
// {2}, {3}." becomes "Tippen Sie auf drei, null, sieben." With fewer than three digits the
// remaining marks stay visible in the text, and an unknown language gives an empty string.
std::string gateRequest(std::string_view language, std::span<const int> digits) {
  std::string words(parentsWords("gateHint", language));
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // Marks count from 1 while the digits are indexed from 0, so digits[0] replaces "{1}".
    const std::string mark = "{" + std::to_string(i + 1) + "}";
    // The number becomes part of a table key, 7 giving "digit7". A value outside 0 to 9 has no
    // row, so its mark would be replaced by nothing.
    const std::string digit = "digit" + std::to_string(digits[i]);
    // A digit beyond the template's marks finds no place and is skipped. Only the first occurrence
    // is replaced, which is enough because each template holds each mark once.
    if (const auto at = words.find(mark); at != std::string::npos)
      words.replace(at, mark.size(), parentsWords(digit, language));
  }
  return words;
}

// Keys come in table order. The vector is new on each call, but its views refer to the table and
// can outlive it.
std::vector<std::string_view> parentsKeys() {
  std::vector<std::string_view> keys;
  for (const Words& w : kWords) keys.push_back(w.key);
  return keys;
}

// The object's name in the scene is the key, so renaming the object or the table row alone breaks
// the link between them. The language is worked out here and the text set once; nothing in this
// class updates it later.
void ParentsText::awake() {
  const std::string name = stage().nameOf(self());
  const std::string_view words = parentsWords(name, parentsLanguage(stage().languages()));
  // An empty result means that the name has no row or that its row lacks this language. The fault
  // names the key, and the early return leaves the object's present text in place instead of
  // blanking it.
  if (words.empty()) {
    fault("has no parents' words for \"" + name + "\"");
    return;
  }
  stage().setText(self(), std::string(words));
}

}  // namespace loaf

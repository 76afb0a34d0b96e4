/*
 * Puts the game's calls to its host before the person at the desktop, and writes the log lines.
 * DesktopHost::callStatic picks the dialog for a method; before leaving the game, opening a page
 * or copying the link it calls grownUpAnswers, which shows two questions from GrownUpGate in
 * message boxes. The gate holds the state that lasts between calls: the current question, the run
 * of wrong answers and the time until which it is closed. The wording comes from one table, chosen
 * by language.
 */
#include "desktop/Host.h"

#include <SDL.h>

#include <algorithm>
#include <filesystem>

#include "host/HostMethods.h"

namespace desktop {

GrownUpGate::GrownUpGate(uint64_t seed, std::function<uint64_t()> clock)
    : m_random(seed), m_clock(std::move(clock)) {
    next();
}

void GrownUpGate::next() {
    // Factors from 4 to 9: the product always has two digits, and no small child knows it.
    m_left = 4 + static_cast<int>(m_random.next() % 6);
    m_right = 4 + static_cast<int>(m_random.next() % 6);
    // The other numbers are products too, so none stands out as the odd one.
    std::vector<int> others;
    // b starts at a, so 4 × 7 and 7 × 4 count once, and the find drops the second 36 (4 × 9 and 6
    // × 6). Of 20 different products 19 are left without the answer, enough for the six taken
    // below.
    for (int a = 4; a <= 9; ++a)
        for (int b = a; b <= 9; ++b)
            if (a * b != answer() && std::find(others.begin(), others.end(), a * b) == others.end())
                others.push_back(a * b);
    // Shuffles from the end down with the gate's own random source, so the first six of the list
    // are a random pick.
    for (size_t i = others.size(); i > 1; --i) std::swap(others[i - 1], others[m_random.next() % i]);
    m_choices.assign(others.begin(), others.begin() + (kChoices - 1));
    m_choices.push_back(answer());
    std::sort(m_choices.begin(), m_choices.end());
}

bool GrownUpGate::check(int value) {
    // While the gate is closed an answer is refused unread: it neither uses up the question nor
    // counts as wrong.
    if (closed()) return false;
    // The comparison has to come before next(), which replaces the factors that answer()
    // multiplies.
    bool right = value == answer();
    next();
    if (right) {
        m_wrongInARow = 0;
    } else if (++m_wrongInARow >= kTries) {
        m_wrongInARow = 0;
        // With the clock at 5000 this gives 65000: the gate is still closed at 64999 and open
        // again at 65000.
        m_closedUntil = m_clock() + kClosedMillis;
    }
    return right;
}

namespace {

// The languages of the game's title pictures, and a few more.
const HostTexts kTexts[] = {
    {"en", "Leave the game?", "Yes", "No", "For grown-ups", "What is {a} × {b}?", "And what is {a} × {b}?",
     "Cancel", "The link to the game is on the clipboard.", "Please try again in a minute."},
    {"ar", "هل تريد الخروج من اللعبة؟", "نعم", "لا", "للكبار", "كم يساوي {a} × {b}؟", "وكم يساوي {a} × {b}؟",
     "إلغاء", "رابط اللعبة في الحافظة.", "يرجى المحاولة مرة أخرى بعد دقيقة."},
    {"zh", "退出游戏？", "是", "否", "家长专用", "{a} × {b} 等于多少？", "那么 {a} × {b} 等于多少？", "取消",
     "游戏链接已复制到剪贴板。", "请一分钟后再试。"},
    {"fr", "Quitter le jeu ?", "Oui", "Non", "Pour les adultes", "Combien font {a} × {b} ?",
     "Et combien font {a} × {b} ?", "Annuler", "Le lien du jeu est dans le presse-papiers.",
     "Veuillez réessayer dans une minute."},
    {"de", "Spiel beenden?", "Ja", "Nein", "Für Erwachsene", "Wie viel ist {a} × {b}?",
     "Und wie viel ist {a} × {b}?", "Abbrechen", "Der Link zum Spiel ist in der Zwischenablage.",
     "Bitte versuchen Sie es in einer Minute noch einmal."},
    {"ja", "ゲームを終了しますか？", "はい", "いいえ", "保護者の方へ", "{a} × {b} はいくつですか？",
     "では、{a} × {b} はいくつですか？", "キャンセル", "ゲームのリンクをクリップボードにコピーしました。",
     "1分後にもう一度お試しください。"},
    {"ko", "게임을 종료할까요?", "예", "아니요", "보호자용", "{a} × {b}는 얼마인가요?",
     "그럼 {a} × {b}는 얼마인가요?", "취소", "게임 링크가 클립보드에 복사되었습니다.",
     "1분 후에 다시 시도해 주세요."},
    {"ru", "Выйти из игры?", "Да", "Нет", "Для взрослых", "Сколько будет {a} × {b}?",
     "А сколько будет {a} × {b}?", "Отмена", "Ссылка на игру в буфере обмена.",
     "Попробуйте ещё раз через минуту."},
    {"es", "¿Salir del juego?", "Sí", "No", "Para adultos", "¿Cuánto es {a} × {b}?",
     "¿Y cuánto es {a} × {b}?", "Cancelar", "El enlace del juego está en el portapapeles.",
     "Vuelva a intentarlo dentro de un minuto."},
    {"it", "Uscire dal gioco?", "Sì", "No", "Per gli adulti", "Quanto fa {a} × {b}?",
     "E quanto fa {a} × {b}?", "Annulla", "Il link del gioco è negli appunti.", "Riprova tra un minuto."},
    {"pt", "Sair do jogo?", "Sim", "Não", "Para adultos", "Quanto é {a} × {b}?", "E quanto é {a} × {b}?",
     "Cancelar", "O link do jogo está na área de transferência.", "Tente novamente daqui a um minuto."},
};

// "What is {a} × {b}?" with 7 and 8 becomes "What is 7 × 8?". Only the first of each mark is
// replaced; the 3 is the length of a mark.
std::string fillFactors(std::string text, int a, int b) {
    for (auto [mark, value] : {std::pair{"{a}", a}, std::pair{"{b}", b}})
        if (size_t at = text.find(mark); at != std::string::npos) text.replace(at, 3, std::to_string(value));
    return text;
}

}  // namespace

// Hands back a reference into the static table, which DesktopHost keeps for its lifetime. The
// English entry has to stay first, because a language without an entry gets entry 0.
const HostTexts& hostTexts(const std::string& language) {
    for (const HostTexts& t : kTexts)
        if (language == t.language) return t;
    return kTexts[0];
}

int SdlDialogs::ask(const std::string& title, const std::string& message,
                    const std::vector<std::string>& buttons, int escape) {
    std::vector<SDL_MessageBoxButtonData> data;
    for (size_t i = 0; i < buttons.size(); ++i) {
        Uint32 flags = static_cast<int>(i) == escape ? SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT : 0;
        // The button id is its index, so what SDL reports can be returned as it is. The label is
        // only pointed to, so `buttons` must outlive the box.
        data.push_back({flags, static_cast<int>(i), buttons[i].c_str()});
    }
    SDL_MessageBoxData box{SDL_MESSAGEBOX_INFORMATION,    m_window,    title.c_str(), message.c_str(),
                           static_cast<int>(data.size()), data.data(), nullptr};
    int chosen = -1;
    if (SDL_ShowMessageBox(&box, &chosen) != 0) {
        eng::log("host: a dialog could not be shown (%s)", SDL_GetError());
        return -1;
    }
    return chosen;
}

bool SdlDialogs::openPage(const std::string& url) {
    if (SDL_OpenURL(url.c_str()) == 0) return true;
    eng::log("host: %s could not be opened (%s)", url.c_str(), SDL_GetError());
    return false;
}

bool SdlDialogs::copyText(const std::string& text) {
    if (SDL_SetClipboardText(text.c_str()) == 0) return true;
    eng::log("host: the clipboard could not be written (%s)", SDL_GetError());
    return false;
}

DesktopHost::DesktopHost(Dialogs* dialogs, std::function<void()> quit, const std::string& language,
                         uint64_t seed, std::function<uint64_t()> clock)
    : m_dialogs(dialogs),
      m_quit(std::move(quit)),
      m_texts(hostTexts(language)),
      m_gate(seed, clock ? std::move(clock) : std::function<uint64_t()>([] { return SDL_GetTicks64(); })) {}

bool DesktopHost::knows(const std::string& method) {
    for (const char* m : host::kHostMethods)
        if (method == m) return true;
    return false;
}

// Needs m_dialogs, which callStatic checks before it gets here. The first cancel or wrong answer
// ends the round, and the next round starts again with two questions.
bool DesktopHost::grownUpAnswers() {
    if (m_gate.closed()) {
        m_dialogs->ask(m_texts.gateTitle, m_texts.tryLater, {"OK"}, 0);
        eng::log("host: the grown-up question is closed for a while");
        return false;
    }
    // Two questions in a row, each one of seven numbers: a child pressing at random passes one
    // round in 49.
    bool passed = true;
    for (const char* text : {m_texts.question, m_texts.questionAgain}) {
        std::vector<std::string> buttons;
        for (int n : m_gate.choices()) buttons.push_back(std::to_string(n));
        // Cancel sits right after the numbers, so its index equals their count, 7: values 0 to 6
        // are numbers, 7 is Cancel and -1 a closed or failed box.
        const int cancel = static_cast<int>(buttons.size());
        buttons.emplace_back(m_texts.cancel);
        int chosen = m_dialogs->ask(m_texts.gateTitle, fillFactors(text, m_gate.left(), m_gate.right()),
                                    buttons, cancel);
        if (chosen < 0 || chosen >= cancel) {
            m_gate.next();  // a question once seen is not asked again
            passed = false;
            break;
        }
        // check() takes the number by value and draws the next question itself, so the second pass
        // of the loop shows new factors and choices.
        if (!m_gate.check(m_gate.choices()[static_cast<size_t>(chosen)])) {
            passed = false;
            break;
        }
    }
    eng::log("host: the grown-up question was %s", passed ? "answered" : "not answered");
    return passed;
}

bool DesktopHost::callStatic(const std::string& classPath, const std::string& method,
                             const std::string& signature) {
    // The result says only whether the method is known; a question the player turned down still
    // gives true.
    if (!knows(method)) return false;
    eng::log("host: %s", method.c_str());
    if (!m_dialogs) return true;
    if (method == "extiDialog") {
        // No is button 0 and the one Escape presses, so only an explicit Yes, button 1, goes on to
        // the gate.
        int chosen = m_dialogs->ask("Vexlomir", m_texts.leaveQuestion, {m_texts.no, m_texts.yes}, 0);
        if (chosen == 1 && grownUpAnswers() && m_quit) m_quit();
    } else if (method == "rateUs") {
        if (grownUpAnswers()) m_dialogs->openPage(kStorePage);
    } else if (method == "moreGames") {
        if (grownUpAnswers()) m_dialogs->openPage(kMoreGamesPage);
    } else if (method == "shareApp") {
        if (grownUpAnswers() && m_dialogs->copyText(kStorePage))
            m_dialogs->ask("Vexlomir", m_texts.linkCopied, {"OK"}, 0);
    }
    return true;
}

void StderrLog::write(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
}

FileLog::~FileLog() {
    if (m_file) std::fclose(m_file);
}

bool FileLog::open(const std::string& path, long limit) {
    namespace fs = std::filesystem;
    std::error_code ec;
    auto size = fs::file_size(path, ec);
    // For a file that does not exist yet, file_size gives the largest value of its type, so ec has
    // to be tested first. A failed rename is let pass, and the log goes on in the same file.
    if (!ec && size > static_cast<uintmax_t>(limit)) fs::rename(path, path + ".old", ec);
    std::FILE* f = std::fopen(path.c_str(), "a");
    if (!f) return false;
    // Line by line, so a crash loses nothing already written.
    std::setvbuf(f, nullptr, _IOLBF, 1 << 12);
    // The earlier file is closed only once the new one is open, so a failed open leaves the log
    // going where it went.
    if (m_file) std::fclose(m_file);
    m_file = f;
    return true;
}

void FileLog::write(const std::string& line) {
    if (!m_file) return;
    std::fwrite(line.data(), 1, line.size(), m_file);
    std::fputc('\n', m_file);
}

void FileLog::flush() {
    if (m_file) std::fflush(m_file);
}

}  // namespace desktop

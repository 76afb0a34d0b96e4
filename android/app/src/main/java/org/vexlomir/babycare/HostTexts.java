package org.vexlomir.babycare;

/**
 * The host's own texts (the exit dialog, the grown-up question, sharing) in the device's language,
 * English for a language it does not have. No Android classes: it is tested on the plain JVM.
 */
public final class HostTexts {
    public final String language;
    public final String leaveQuestion, yes, no;
    public final String gateTitle, ok, cancel, wrong, closed;
    public final String shareMessage;
    private final String question;  // "{a}" and "{b}" stand for the factors

    private HostTexts(String language, String leaveQuestion, String yes, String no, String gateTitle,
                      String question, String ok, String cancel, String wrong, String closed,
                      String shareMessage) {
        this.language = language;
        this.leaveQuestion = leaveQuestion;
        this.yes = yes;
        this.no = no;
        this.gateTitle = gateTitle;
        this.question = question;
        this.ok = ok;
        this.cancel = cancel;
        this.wrong = wrong;
        this.closed = closed;
        this.shareMessage = shareMessage;
    }

    /** The question for a × b. */
    public String question(int a, int b) {
        return question.replace("{a}", Integer.toString(a)).replace("{b}", Integer.toString(b));
    }

    // The languages of the game's title pictures, and a few more.
    static final HostTexts[] ALL = {
        new HostTexts("en", "Leave the game?", "Yes", "No", "For grown-ups",
                      "What is {a} × {b}? Type the answer.", "OK", "Cancel", "That is not the answer.",
                      "Please try again in a minute.", "A game to look after a baby:"),
        new HostTexts("ar", "هل تريد الخروج من اللعبة؟", "نعم", "لا", "للكبار",
                      "كم يساوي {a} × {b}؟ اكتب الإجابة.", "موافق", "إلغاء", "هذه ليست الإجابة.",
                      "يرجى المحاولة مرة أخرى بعد دقيقة.", "لعبة للعناية بطفل:"),
        new HostTexts("zh", "退出游戏？", "是", "否", "家长专用", "{a} × {b} 等于多少？请输入答案。", "确定", "取消",
                      "答案不对。", "请一分钟后再试。", "一款照顾宝宝的游戏："),
        new HostTexts("fr", "Quitter le jeu ?", "Oui", "Non", "Pour les adultes",
                      "Combien font {a} × {b} ? Tapez la réponse.", "OK", "Annuler", "Ce n’est pas la bonne réponse.",
                      "Veuillez réessayer dans une minute.", "Un jeu pour s’occuper d’un bébé :"),
        new HostTexts("de", "Spiel beenden?", "Ja", "Nein", "Für Erwachsene",
                      "Wie viel ist {a} × {b}? Geben Sie die Antwort ein.", "OK", "Abbrechen",
                      "Das ist nicht die Antwort.", "Bitte versuchen Sie es in einer Minute noch einmal.",
                      "Ein Spiel, in dem man sich um ein Baby kümmert:"),
        new HostTexts("ja", "ゲームを終了しますか？", "はい", "いいえ", "保護者の方へ",
                      "{a} × {b} はいくつですか？答えを入力してください。", "OK", "キャンセル", "答えが違います。",
                      "1分後にもう一度お試しください。", "赤ちゃんのお世話をするゲーム："),
        new HostTexts("ko", "게임을 종료할까요?", "예", "아니요", "보호자용", "{a} × {b}는 얼마인가요? 답을 입력하세요.",
                      "확인", "취소", "정답이 아닙니다.", "1분 후에 다시 시도해 주세요.", "아기를 돌보는 게임:"),
        new HostTexts("ru", "Выйти из игры?", "Да", "Нет", "Для взрослых",
                      "Сколько будет {a} × {b}? Введите ответ.", "OK", "Отмена", "Это неверный ответ.",
                      "Попробуйте ещё раз через минуту.", "Игра, в которой нужно заботиться о малыше:"),
        new HostTexts("es", "¿Salir del juego?", "Sí", "No", "Para adultos",
                      "¿Cuánto es {a} × {b}? Escriba la respuesta.", "Aceptar", "Cancelar",
                      "Esa no es la respuesta.", "Vuelva a intentarlo dentro de un minuto.",
                      "Un juego para cuidar de un bebé:"),
        new HostTexts("it", "Uscire dal gioco?", "Sì", "No", "Per gli adulti",
                      "Quanto fa {a} × {b}? Scrivi la risposta.", "OK", "Annulla", "Non è la risposta giusta.",
                      "Riprova tra un minuto.", "Un gioco per prendersi cura di un bebè:"),
        new HostTexts("pt", "Sair do jogo?", "Sim", "Não", "Para adultos",
                      "Quanto é {a} × {b}? Digite a resposta.", "OK", "Cancelar", "Essa não é a resposta.",
                      "Tente novamente daqui a um minuto.", "Um jogo para cuidar de um bebê:"),
    };

    /** The texts for a language code as Locale.getLanguage() gives it ("de", "zh"). */
    public static HostTexts forLanguage(String language) {
        for (HostTexts t : ALL)
            if (t.language.equals(language)) return t;
        return ALL[0];
    }
}

package org.vexlomir.babycare;

import java.util.Random;
import java.util.function.LongSupplier;

/**
 * The question that stands between a small child and every way out of the game (the store page,
 * other games, sharing, leaving): a multiplication with a two-digit product, typed as a number.
 * Each question can be tried once. After three wrong answers in a row no answer is taken for a
 * minute, so a child pressing keys at random gets nowhere. No Android classes: it is tested on
 * the plain JVM.
 */
public final class GrownUpGate {
    /** Wrong answers in a row before the gate closes for a while. */
    public static final int TRIES = 3;
    /** How long it stays closed, in milliseconds. */
    public static final long CLOSED_MILLIS = 60_000;

    /** One question: what is left × right? */
    public static final class Question {
        public final int left, right;

        Question(int left, int right) {
            this.left = left;
            this.right = right;
        }

        public int answer() {
            return left * right;
        }
    }

    /** What became of an answer. */
    public enum Result { PASSED, WRONG, CLOSED }

    private final Random random;
    private final LongSupplier clock;
    private Question asked;
    private int wrongInARow;
    private long closedUntil;

    /** `clock` gives the time in milliseconds (SystemClock.elapsedRealtime on a phone). */
    public GrownUpGate(Random random, LongSupplier clock) {
        this.random = random;
        this.clock = clock;
    }

    /** True while answers are not taken. */
    public boolean isClosed() {
        return clock.getAsLong() < closedUntil;
    }

    /** A new question; the one asked before can no longer be answered. */
    public Question ask() {
        // Factors from 4 to 9: the product always has two digits.
        asked = new Question(4 + random.nextInt(6), 4 + random.nextInt(6));
        return asked;
    }

    /** Checks what was typed for `question`. Any answer uses the question up. */
    public Result answer(Question question, String typed) {
        if (isClosed()) return Result.CLOSED;
        boolean current = question != null && question == asked;
        asked = null;
        if (current && question.answer() == parse(typed)) {
            wrongInARow = 0;
            return Result.PASSED;
        }
        if (++wrongInARow >= TRIES) {
            wrongInARow = 0;
            closedUntil = clock.getAsLong() + CLOSED_MILLIS;
        }
        return Result.WRONG;
    }

    /** The number typed, or -1 when it is not one (a sign, a space inside, too many digits). */
    static int parse(String typed) {
        if (typed == null) return -1;
        String s = typed.trim();
        if (s.isEmpty() || s.length() > 3) return -1;
        for (int i = 0; i < s.length(); ++i)
            if (s.charAt(i) < '0' || s.charAt(i) > '9') return -1;
        return Integer.parseInt(s);
    }
}

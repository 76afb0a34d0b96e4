package org.vexlomir.babycare;

import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertFalse;
import static org.junit.Assert.assertNotEquals;
import static org.junit.Assert.assertTrue;

import java.util.HashSet;
import java.util.Random;
import java.util.Set;
import org.junit.Test;

public class GrownUpGateTest {
    private long now = 1_000;
    private final GrownUpGate gate = new GrownUpGate(new Random(5), () -> now);

    @Test
    public void theRightNumberPassesAndNothingElseDoes() {
        String[][] rows = {
            // typed, passes? ({answer} is the right number)
            {"{answer}", "yes"}, {" {answer} ", "yes"}, {"0{answer}", "yes"},
            {"", "no"}, {" ", "no"}, {"-{answer}", "no"}, {"+{answer}", "no"}, {"{answer}.0", "no"},
            {"{answer}1", "no"}, {"4 2", "no"}, {"abc", "no"}, {"99999999999", "no"}, {null, "no"},
        };
        for (String[] row : rows) {
            GrownUpGate g = new GrownUpGate(new Random(1), () -> 0L);
            GrownUpGate.Question q = g.ask();
            String typed = row[0] == null ? null : row[0].replace("{answer}", Integer.toString(q.answer()));
            GrownUpGate.Result want = row[1].equals("yes") ? GrownUpGate.Result.PASSED : GrownUpGate.Result.WRONG;
            assertEquals("typed \"" + typed + "\"", want, g.answer(q, typed));
        }
    }

    @Test
    public void aQuestionIsAnsweredOnceAndOnlyTheLatestCounts() {
        GrownUpGate.Question first = gate.ask();
        GrownUpGate.Question second = gate.ask();
        assertEquals(GrownUpGate.Result.WRONG, gate.answer(first, Integer.toString(first.answer())));
        GrownUpGate.Question third = gate.ask();
        assertEquals(GrownUpGate.Result.PASSED, gate.answer(third, Integer.toString(third.answer())));
        // Used up: the same right answer again is not taken.
        assertEquals(GrownUpGate.Result.WRONG, gate.answer(third, Integer.toString(third.answer())));
        assertEquals(GrownUpGate.Result.WRONG, gate.answer(second, Integer.toString(second.answer())));
    }

    @Test
    public void threeWrongAnswersCloseTheGateForAMinute() {
        for (int i = 0; i < GrownUpGate.TRIES; ++i) {
            assertFalse(gate.isClosed());
            assertEquals(GrownUpGate.Result.WRONG, gate.answer(gate.ask(), "1"));
        }
        assertTrue(gate.isClosed());
        GrownUpGate.Question q = gate.ask();
        assertEquals(GrownUpGate.Result.CLOSED, gate.answer(q, Integer.toString(q.answer())));
        now += GrownUpGate.CLOSED_MILLIS - 1;
        assertTrue(gate.isClosed());
        now += 1;
        assertFalse(gate.isClosed());
        q = gate.ask();
        assertEquals(GrownUpGate.Result.PASSED, gate.answer(q, Integer.toString(q.answer())));
        // A right answer starts the count again: two wrong ones do not close it.
        gate.answer(gate.ask(), "1");
        gate.answer(gate.ask(), "1");
        assertFalse(gate.isClosed());
    }

    @Test
    public void questionsHaveTwoDigitAnswersAndVary() {
        Set<Integer> seen = new HashSet<>();
        for (int i = 0; i < 500; ++i) {
            GrownUpGate.Question q = gate.ask();
            assertTrue(q.answer() >= 10 && q.answer() <= 99);
            seen.add(q.answer());
        }
        assertTrue(seen.size() > 15);
    }

    @Test
    public void textsInEveryLanguageAreWhole() {
        for (String lang : new String[] {"en", "ar", "zh", "fr", "de", "ja", "ko", "ru", "es", "it", "pt"}) {
            HostTexts t = HostTexts.forLanguage(lang);
            assertEquals(lang, t.language);
            String q = t.question(7, 8);
            assertTrue(lang + ": " + q, q.contains("7") && q.contains("8") && !q.contains("{"));
            for (String s : new String[] {t.leaveQuestion, t.yes, t.no, t.gateTitle, t.ok, t.cancel, t.wrong,
                                          t.closed, t.shareMessage})
                assertFalse(lang, s.trim().isEmpty());
        }
        assertEquals("en", HostTexts.forLanguage("sv").language);
        assertEquals("en", HostTexts.forLanguage("").language);
        assertNotEquals(HostTexts.forLanguage("de").leaveQuestion, HostTexts.forLanguage("en").leaveQuestion);
    }
}

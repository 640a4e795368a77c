#!/usr/bin/env python3
"""The survey page in headless Chromium at a phone's size (360 x 740): the personal link opens the instruction, a
whole pass of three members is answered with the buttons (one step back, one reload on the way), and the sheet the
program stored is the one the answers give. KOLTRA_SCREENSHOTS=<folder> keeps a picture of each screen.

Skips (exit 77) only when Chromium, its driver or Selenium is not installed."""

import os
import shutil
import subprocess
import sys
import tempfile

SKIP = 77


def find_browser():
    chromium = shutil.which("chromium") or shutil.which("chromium-browser")
    driver = shutil.which("chromedriver") or (os.path.exists("/usr/bin/chromedriver") and "/usr/bin/chromedriver")
    try:
        import selenium  # noqa: F401
    except ImportError:
        return None
    return (chromium, driver) if chromium and driver else None


def expected_sheet(ids, moves):
    """The scores as the desktop pass computes them: A[r][c] is c's standing as r sees it."""
    n = len(ids)
    answers = {1: [[0] * n for _ in ids], 2: [[0] * n for _ in ids]}
    for criterion, i, j, tag in moves:
        answers[criterion][j][i] = tag
        answers[criterion][i][j] = 2 - tag
    rows = []
    for c, member in sorted(enumerate(ids), key=lambda item: item[1]):
        scores = [sum(answers[k][r][c] for r in range(n) if r != c) for k in (1, 2)]
        rows.append("%d:%d/%d" % (member, scores[0], scores[1]))
    return rows


def main():
    found = find_browser()
    if not found:
        print("SKIP: Chromium, chromedriver or python3-selenium is not installed "
              "(scripts/install-deps.sh installs them)")
        return SKIP
    chromium, driver_path = found
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
    from selenium.webdriver.support import expected_conditions as seen
    from selenium.webdriver.support.ui import WebDriverWait

    shots = os.environ.get("KOLTRA_SCREENSHOTS")
    host = subprocess.Popen([sys.argv[1]], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    profile = tempfile.mkdtemp(prefix="koltra-chromium-")
    browser = None
    try:
        ids, link = [], None
        while link is None:
            line = host.stdout.readline()
            if not line:
                raise RuntimeError("the test host ended before giving the link")
            word, _, rest = line.strip().partition(" ")
            if word == "MEN":
                ids.append(int(rest))
            elif word == "LINK":
                link = rest
        assert link.startswith("http://127.0.0.1:"), link

        options = webdriver.ChromeOptions()
        options.binary_location = chromium
        for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                         "--no-proxy-server", "--no-first-run", "--user-data-dir=" + profile, "--lang=ru"):
            options.add_argument(argument)
        options.add_experimental_option("mobileEmulation",
                                        {"deviceMetrics": {"width": 360, "height": 740, "pixelRatio": 1.0}})
        browser = webdriver.Chrome(service=Service(driver_path), options=options)
        browser.set_page_load_timeout(20)
        wait = WebDriverWait(browser, 10)

        def shot(name):
            assert browser.execute_script("return document.documentElement.scrollWidth") <= 360, \
                name + ": the page is wider than the phone"
            if shots:
                os.makedirs(shots, exist_ok=True)
                browser.save_screenshot(os.path.join(shots, name + ".png"))

        def visible(element_id):
            return wait.until(seen.visibility_of_element_located((By.ID, element_id)))

        def pair_shown():
            progress = visible("progress").text
            return (visible("caption").text, progress, visible("first").text, visible("second").text)

        browser.get(link)
        assert browser.execute_script("return window.innerWidth") == 360
        visible("instruction")
        assert "Способност" in browser.find_element(By.ID, "instruction").text
        shot("1-instruction")
        begin = browser.find_element(By.ID, "begin")
        assert begin.text == "Начать тестирование"
        begin.click()

        # The pairs of three members, as the desktop asks them.
        order = [(0, 1), (0, 2), (1, 2)]
        names = ["Член 1", "Член 2", "Член 3"]
        buttons = {2: "above", 1: "equal", 0: "lower"}
        plan = [2, 1, 0, 0, 2, 1]
        moves = []
        step = 0
        while step < len(plan):
            criterion = 1 if step < 3 else 2
            i, j = order[step % 3]
            caption, progress, first, second = pair_shown()
            assert caption == ("Способности" if criterion == 1 else "Моральные качества"), caption
            assert progress == "Пара %d из 6" % (step + 1), progress
            assert (first, second) == (names[i], names[j]), (first, second)
            back = browser.find_element(By.ID, "back")
            assert back.is_enabled() == (step > 0)
            if step == 0:
                shot("2-pair")
            button = browser.find_element(By.ID, buttons[plan[step]])
            assert button.tag_name == "button" and button.size["height"] >= 48 and button.size["width"] >= 300
            if step == 2 and not any(m[0] == "back" for m in moves):
                # A first answer, then a step back and another answer to the same pair.
                browser.find_element(By.ID, "above").click()
                wait.until(seen.visibility_of_element_located((By.ID, "switch-view")))
                browser.find_element(By.ID, "continue").click()
                visible("pair-view")
                wait.until(lambda b: b.find_element(By.ID, "back").is_enabled())
                browser.find_element(By.ID, "back").click()
                wait.until(lambda b: b.find_element(By.ID, "progress").text == "Пара 3 из 6")
                moves.append(("back",))
                continue
            button.click()
            moves.append((criterion, i, j, plan[step]))
            step += 1
            if step == 3:
                visible("switch-view")
                assert browser.find_element(By.ID, "switch-text").text == (
                    "Первая часть закончена. Теперь сравните участников по моральным качествам.")
                shot("3-switch")
                browser.find_element(By.ID, "continue").click()
            elif step == 4:
                # A reload goes on at the same pair, without the instruction again.
                wait.until(lambda b: b.find_element(By.ID, "progress").text == "Пара 5 из 6")
                browser.refresh()
                wait.until(lambda b: b.find_element(By.ID, "progress").text == "Пара 5 из 6")
            elif step < 6:
                wait.until(lambda b, s=step: b.find_element(By.ID, "progress").text == "Пара %d из 6" % (s + 1))

        done = visible("done-text")
        assert done.text == "Спасибо! Ваши ответы сохранены.", done.text
        shot("4-thanks")

        line = host.stdout.readline().strip()
        while line.startswith("CODE "):
            line = host.stdout.readline().strip()
        assert line == "STORED %d" % ids[0], line
        host.stdin.write("SHEET\n")
        host.stdin.flush()
        rows = []
        for line in iter(host.stdout.readline, ""):
            line = line.strip()
            if line == "END":
                break
            rows.append(line.partition(" ")[2])
        expected = expected_sheet(ids, [m for m in moves if m[0] != "back"])
        assert rows == expected, (rows, expected)

        # The code is spent: opening the link again says the answers are stored.
        browser.refresh()
        assert visible("done-text").text == "Спасибо! Ваши ответы сохранены."
        print("PASS: a whole pass answered in Chromium at 360 x 740 is stored as", rows)
        return 0
    finally:
        if browser:
            browser.quit()
        host.stdin.close()
        try:
            host.wait(timeout=10)
        except subprocess.TimeoutExpired:
            host.kill()
        shutil.rmtree(profile, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())

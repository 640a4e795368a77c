// The pass on a phone: the program keeps every answer, so the page only shows what it is told and sends what the
// member presses. A reload, a locked screen or another device with the same code goes on at the same pair.
'use strict';
(function () {
    const $ = (id) => document.getElementById(id);
    const views = ['enter-view', 'instruction-view', 'pair-view', 'switch-view', 'done-view', 'failed-view',
        'problem-view'];
    let key = '';
    let state = null;
    let busy = false;
    let retry = null;
    let instructionLoaded = false;

    function show(id, focus) {
        for (const view of views)
            $(view).hidden = view !== id;
        if (focus) {
            const target = $(focus);
            if (target)
                target.focus();
        }
    }

    function announce(text) {
        $('live').textContent = '';
        window.setTimeout(() => { $('live').textContent = text; }, 50);
    }

    async function call(route, body) {
        const response = await fetch('/api/' + route, {
            method: 'POST',
            headers: { 'Content-Type': 'application/json' },
            body: JSON.stringify(body),
            cache: 'no-store',
            credentials: 'omit',
        });
        let data = {};
        try {
            data = await response.json();
        } catch (e) {
            data = {};
        }
        return { status: response.status, data: data };
    }

    // Runs one request; a lost connection offers the same request again rather than guessing its outcome.
    async function run(route, body, how) {
        if (busy)
            return;
        busy = true;
        setButtons(false);
        try {
            const result = await call(route, body);
            await take(result, how);
        } catch (e) {
            retry = () => run(route, body, how);
            $('problem').textContent = 'Нет связи с программой. Проверьте, что телефон подключён к той же сети, ' +
                'и нажмите «Повторить».';
            show('problem-view', 'again');
        } finally {
            busy = false;
            setButtons(true);
        }
    }

    function setButtons(enabled) {
        for (const id of ['above', 'equal', 'lower'])
            $(id).disabled = !enabled;
        $('back').disabled = !enabled || !(state && state.canBack);
    }

    function forgetKey(message) {
        key = '';
        history.replaceState(null, '', location.pathname);
        $('enter-message').textContent = message;
        show('enter-view', 'code');
    }

    async function take(result, how) {
        const data = result.data;
        if (result.status === 429) {
            $('enter-message').textContent = 'Слишком много неверных попыток. Подождите минуту и попробуйте снова.';
            show('enter-view', 'code');
            return;
        }
        if (result.status === 410) {
            show('done-view', 'done-text');
            return;
        }
        if (result.status === 404) {
            forgetKey(how === 'enter' ? 'Такого кода нет. Проверьте его и наберите ещё раз.'
                : 'Этот код больше не действует. Спросите ведущего.');
            return;
        }
        if (result.status !== 200 && result.status !== 409) {
            retry = () => load();
            $('problem').textContent = 'Программа не приняла запрос (ошибка ' + result.status + ').';
            show('problem-view', 'again');
            return;
        }
        if (how === 'enter') {
            key = data.key;
            history.replaceState(null, '', '#' + key);
            await take(await call('state', { key: key }), 'load');
            return;
        }
        await render(data, result.status === 409 ? 'load' : how);
    }

    async function render(data, how) {
        const before = state;
        state = data;
        $('rater').textContent = 'Оценивает: ' + data.rater;
        $('rater').hidden = false;
        if (data.state === 'stored') {
            show('done-view', 'done-text');
            announce($('done-text').textContent);
            return;
        }
        if (data.state === 'failed') {
            show('failed-view', 'store-again');
            return;
        }
        if (!data.started && how === 'load') {
            await showInstruction();
            return;
        }
        const half = data.count / 2;
        const switched = data.criterion === 2 && data.pair === half + 1 &&
            (how === 'load' || (how === 'answer' && before && before.criterion === 1));
        if (switched) {
            show('switch-view', 'switch-text');
            return;
        }
        showPair(how !== 'answer' && how !== 'back');
    }

    function showPair(focusFirst) {
        const data = state;
        $('progress').textContent = 'Пара ' + data.pair + ' из ' + data.count;
        $('caption').textContent = data.caption;
        $('first').textContent = data.first;
        $('second').textContent = data.second;
        $('question').textContent = data.first + ' по отношению к ' + data.second + ': выше, одинаковы или ниже?';
        setButtons(!busy);
        const focused = document.activeElement;
        const keep = focused && focused.classList && (focused.classList.contains('answer') || focused.id === 'back');
        show('pair-view', focusFirst || !keep || focused.disabled ? 'above' : null);
        announce('Пара ' + data.pair + ' из ' + data.count + '. ' + data.caption + '. ' + data.first +
            ' по отношению к ' + data.second + '.');
    }

    async function showInstruction() {
        if (!instructionLoaded) {
            const result = await call('instruction', { key: key });
            if (result.status !== 200) {
                await take(result, 'load');
                return;
            }
            const style = document.createElement('style');
            style.textContent = result.data.css;
            document.head.appendChild(style);
            // The instruction is the program's own file, turned into HTML by the program.
            $('instruction').innerHTML = result.data.html;
            instructionLoaded = true;
        }
        show('instruction-view', 'begin');
    }

    function load() {
        return run('state', { key: key }, 'load');
    }

    function answer(value) {
        if (!state || state.state !== 'pair' || $('pair-view').hidden)
            return;
        run('answer', { key: key, pair: state.pair, answer: value }, 'answer');
    }

    function back() {
        if (!state || !state.canBack || $('pair-view').hidden)
            return;
        run('back', { key: key, pair: state.pair }, 'back');
    }

    function start() {
        for (const id of ['above', 'equal', 'lower'])
            $(id).addEventListener('click', () => answer(Number($(id).dataset.answer)));
        $('back').addEventListener('click', back);
        $('begin').addEventListener('click', () => showPair(true));
        $('continue').addEventListener('click', () => showPair(true));
        $('again').addEventListener('click', () => { if (retry) retry(); });
        $('store-again').addEventListener('click', () => run('retry', { key: key }, 'load'));
        $('enter-form').addEventListener('submit', (event) => {
            event.preventDefault();
            const code = $('code').value.trim();
            if (code)
                run('enter', { code: code }, 'enter');
        });
        // The desktop's keys: "+" or "=" higher, "0" the same, "-" lower, Esc back.
        document.addEventListener('keydown', (event) => {
            if ($('pair-view').hidden || event.target.tagName === 'INPUT')
                return;
            const keys = { '+': 2, '=': 2, '0': 1, '-': 0 };
            if (event.key in keys) {
                event.preventDefault();
                answer(keys[event.key]);
            } else if (event.key === 'Escape') {
                back();
            }
        });
        window.addEventListener('hashchange', () => {
            const hashed = location.hash.slice(1);
            if (hashed && hashed !== key) {
                key = hashed;
                instructionLoaded = false;
                load();
            }
        });
        key = location.hash.slice(1);
        if (key)
            load();
        else
            show('enter-view', 'code');
    }

    start();
})();

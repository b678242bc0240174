'use strict';
// The gross-description editor page. Content and values arrive as data through the channel and
// are inserted as nodes or text, never as script; anything active is dropped before insertion.
(function () {
    const liveIds = ['GrossTColor', 'GrossTFixative', 'GrossTPieces', 'GrossTFragments', 'GrossTCassetteCount',
        'GrossTDimension', 'GrossTSiteAndCassetteIDRange', 'GrossTVolume', 'GrossTClarity', 'GrossTCores',
        'GrossSLDimension', 'GrossDimensionRange'];
    const dropped = 'script,iframe,frame,frameset,object,embed,applet,link,meta,base,style,form,template,portal';
    const urlAttributes = ['href', 'src', 'action', 'formaction', 'xlink:href', 'srcset', 'poster', 'data', 'background'];
    let editor = null;

    function isScriptUrl(value) {
        const v = value.replace(/[\u0000-\u0020]/g, '').toLowerCase();
        return v.startsWith('javascript:') || v.startsWith('vbscript:') || v.startsWith('data:');
    }

    function clean(html) {
        // A template's content is inert: nothing in it loads or runs while it is cleaned.
        const holder = document.createElement('template');
        holder.innerHTML = html;
        const content = holder.content;
        content.querySelectorAll(dropped).forEach(node => node.remove());
        content.querySelectorAll('*').forEach(node => {
            for (const attribute of Array.from(node.attributes)) {
                const name = attribute.name.toLowerCase();
                if (name.startsWith('on') || name === 'srcdoc' ||
                    (urlAttributes.includes(name) && isScriptUrl(attribute.value)))
                    node.removeAttribute(attribute.name);
            }
        });
        return content;
    }

    function updateField(label, value, old) {
        const text = label.textContent;
        if (old !== undefined && old !== null && old !== '' && old !== value)
            label.textContent = text.includes(old) ? text.replace(old, () => value) : value;
        else
            label.textContent = value;
    }

    function updateHTML(values) {
        const div = document.getElementById('editable-div');
        liveIds.forEach((id, i) => {
            div.querySelectorAll('[id="' + id + '"]').forEach(
                label => updateField(label, String(values[2 * i] ?? ''), String(values[2 * i + 1] ?? '')));
        });
    }

    function notify() {
        const div = document.getElementById('editable-div');
        if (editor)
            editor.input(div.innerHTML, div.innerText);
    }

    document.addEventListener('DOMContentLoaded', () => {
        const div = document.getElementById('editable-div');
        div.addEventListener('input', notify);
        new QWebChannel(qt.webChannelTransport, channel => {
            editor = channel.objects.editor;
            editor.contentPushed.connect(html => {
                div.replaceChildren(clean(String(html)));
                editor.loaded(div.innerHTML, div.innerText);
            });
            editor.labelsPushed.connect(values => {
                updateHTML(values);
                editor.labelsApplied(div.innerHTML, div.innerText);
            });
            editor.ready();
        });
    });
})();

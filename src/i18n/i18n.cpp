// The interface texts as one constant table, indexed by key and then by language, so that a view
// rebuilding the window looks every text up without searching or allocating.

#include "i18n/i18n.hpp"

#include <array>
#include <cstddef>

namespace bv::i18n {

namespace {

// The column count of every row and of `codes`: both are indexed by the same cast of `Lang`, so
// their column orders must match. A row given fewer strings compiles, and the missing columns are
// empty views, so a missing translation shows as empty text.
inline constexpr std::size_t lang_count = 4;

// A row keeps its key only so that `rows_in_key_order` can check its position at compile time; `t`
// never reads it and finds a row by index alone.
struct Row {
    Key key;
    std::array<std::string_view, lang_count> text; // English, Turkish, German, Spanish
};

// Sized by `key_count`, not by the number of rows written. If a key is added to the enum without a
// row, the trailing rows are value-initialized with key 0, and the order check below then fails
// for every index above 0.
constexpr std::array<Row, key_count> table{{
    {Key::SignInTitle,
     {"Sign in to Brambleview", "Brambleview'a giriş yapın", "Bei Brambleview anmelden",
      "Inicia sesión en Brambleview"}},
    {Key::SignInSubtitle,
     {"Continue with your agent account", "Temsilci hesabınızla devam edin",
      "Mit Ihrem Agentenkonto fortfahren", "Continúa con tu cuenta de agente"}},
    {Key::Email, {"Email", "E-posta", "E-Mail", "Correo electrónico"}},
    {Key::Password, {"Password", "Şifre", "Passwort", "Contraseña"}},
    {Key::SignIn, {"Sign in", "Giriş yap", "Anmelden", "Iniciar sesión"}},
    {Key::SigningIn, {"Signing in…", "Giriş yapılıyor…", "Anmeldung läuft…", "Iniciando sesión…"}},
    {Key::SignOut, {"Sign out", "Çıkış yap", "Abmelden", "Cerrar sesión"}},
    {Key::WrongCredentials,
     {"Wrong email or password.", "E-posta ya da şifre hatalı.", "E-Mail oder Passwort ist falsch.",
      "El correo o la contraseña no son correctos."}},
    {Key::AgentsOnly,
     {"This app is for agent accounts.", "Bu uygulama temsilci hesapları içindir.",
      "Diese App ist für Agentenkonten.", "Esta aplicación es para cuentas de agente."}},
    {Key::Unreachable,
     {"Can't reach the server. Check your internet connection.",
      "Sunucuya ulaşılamadı. İnternet bağlantınızı kontrol edin.",
      "Server nicht erreichbar. Bitte Internetverbindung prüfen.",
      "No se pudo conectar. Comprueba tu conexión a internet."}},
    {Key::TooManyAttempts,
     {"Too many attempts. Wait a moment and try again.",
      "Çok fazla deneme. Biraz bekleyip tekrar deneyin.", "Zu viele Versuche. Bitte kurz warten.",
      "Demasiados intentos. Espera un momento."}},
    {Key::SomethingWrong,
     {"Something went wrong. Please try again.", "Bir sorun oluştu. Lütfen tekrar deneyin.",
      "Etwas ist schiefgelaufen. Bitte erneut versuchen.", "Algo salió mal. Inténtalo de nuevo."}},
    {Key::SessionExpired,
     {"Your session expired. Please sign in again.",
      "Oturumunuz sona erdi. Lütfen tekrar giriş yapın.",
      "Ihre Sitzung ist abgelaufen. Bitte erneut anmelden.",
      "Tu sesión ha caducado. Inicia sesión de nuevo."}},
    {Key::FilterAll, {"All", "Tümü", "Alle", "Todas"}},
    {Key::FilterActive, {"Active", "Aktif", "Aktiv", "Activas"}},
    {Key::FilterWaiting, {"Waiting", "Bekleyen", "Wartend", "En espera"}},
    {Key::FilterClosed, {"Closed", "Kapalı", "Geschlossen", "Cerradas"}},
    {Key::NoConversations,
     {"No conversations here.", "Burada konuşma yok.", "Keine Unterhaltungen.",
      "No hay conversaciones."}},
    {Key::PickConversation,
     {"Pick a conversation on the left.", "Soldan bir konuşma seçin.",
      "Wählen Sie links eine Unterhaltung.", "Elige una conversación a la izquierda."}},
    {Key::Visitor, {"Visitor", "Ziyaretçi", "Besucher", "Visitante"}},
    {Key::AssistantName, {"Draftsmith", "Draftsmith", "Draftsmith", "Draftsmith"}},
    {Key::AutomaticMessage,
     {"Automatic message", "Otomatik mesaj", "Automatische Nachricht", "Mensaje automático"}},
    {Key::You, {"You", "Siz", "Sie", "Tú"}},
    {Key::ComposerPlaceholder,
     {"Write a message…", "Mesaj yazın…", "Nachricht schreiben…", "Escribe un mensaje…"}},
    {Key::Send, {"Send", "Gönder", "Senden", "Enviar"}},
    {Key::Copy, {"Copy", "Kopyala", "Kopieren", "Copiar"}},
    {Key::Copied, {"Copied", "Kopyalandı", "Kopiert", "Copiado"}},
    {Key::Online, {"Online", "Çevrimiçi", "Online", "En línea"}},
    {Key::Offline, {"Offline", "Çevrimdışı", "Offline", "Desconectado"}},
    {Key::Connecting, {"Connecting…", "Bağlanıyor…", "Verbinde…", "Conectando…"}},
    {Key::Live, {"Live", "Canlı", "Live", "En vivo"}},
    {Key::NewMessage, {"New message", "Yeni mesaj", "Neue Nachricht", "Nuevo mensaje"}},
    {Key::Loading, {"Loading…", "Yükleniyor…", "Wird geladen…", "Cargando…"}},
    {Key::AssignedTo, {"Assigned to", "Atanan:", "Zugewiesen:", "Asignada a"}},
    {Key::Unassigned, {"Unassigned", "Atanmamış", "Nicht zugewiesen", "Sin asignar"}},
    {Key::TakeOver, {"Take over", "Üstlen", "Übernehmen", "Asumir"}},
    {Key::PutOnHold, {"Put on hold", "Beklemeye al", "Zurückstellen", "Poner en espera"}},
    {Key::Resume, {"Resume", "Devam et", "Fortsetzen", "Reanudar"}},
    {Key::Close, {"Close", "Kapat", "Schließen", "Cerrar"}},
    {Key::Reopen, {"Reopen", "Yeniden aç", "Wieder öffnen", "Reabrir"}},
    {Key::Quit, {"Quit", "Çık", "Beenden", "Salir"}},
    {Key::NotAllowed,
     {"You're not allowed to do this.", "Bu işlem için yetkiniz yok.",
      "Sie dürfen diese Aktion nicht ausführen.", "No tienes permiso para esta acción."}},
    {Key::Draft,
     {"Draftsmith draft", "Draftsmith taslağı", "Draftsmith-Entwurf", "Borrador de Draftsmith"}},
    {Key::DraftCheck,
     {"Draftsmith draft · check before sending",
      "Draftsmith taslağı · göndermeden önce kontrol edin",
      "Draftsmith-Entwurf · vor dem Senden prüfen",
      "Borrador de Draftsmith · revísalo antes de enviarlo"}},
    {Key::UseDraft, {"Use", "Kullan", "Verwenden", "Usar"}},
    {Key::HideDraft, {"Hide", "Gizle", "Ausblenden", "Ocultar"}},
    {Key::Translate, {"Translate", "Çevir", "Übersetzen", "Traducir"}},
    {Key::Translating, {"Translating…", "Çevriliyor…", "Wird übersetzt…", "Traduciendo…"}},
    {Key::HideTranslation,
     {"Hide translation", "Çeviriyi gizle", "Übersetzung ausblenden", "Ocultar traducción"}},
    {Key::TeamChat, {"Team chat", "Ekip sohbeti", "Team-Chat", "Chat del equipo"}},
    {Key::Notes, {"Notes", "Notlar", "Notizen", "Notas"}},
    {Key::NoTeamMessages,
     {"No team messages yet.", "Henüz ekip mesajı yok.", "Noch keine Teamnachrichten.",
      "Aún no hay mensajes del equipo."}},
    {Key::NoNotes, {"No notes yet.", "Henüz not yok.", "Noch keine Notizen.", "Aún no hay notas."}},
    {Key::TeamPlaceholder,
     {"Write to the team, @ to mention", "Ekibe yazın, @ ile anın",
      "An das Team schreiben, @ erwähnt", "Escribe al equipo, @ para mencionar"}},
    {Key::NotePlaceholder, {"Write a note", "Not yazın", "Notiz schreiben", "Escribe una nota"}},
    {Key::Add, {"Add", "Ekle", "Hinzufügen", "Añadir"}},
    {Key::InternalHint,
     {"The visitor doesn't see this", "Ziyaretçi bunu görmez", "Für Besucher nicht sichtbar",
      "El visitante no lo ve"}},
    {Key::TeamMember, {"Team member", "Ekip üyesi", "Teammitglied", "Miembro del equipo"}},
    {Key::AttachFile, {"Attach file", "Dosya ekle", "Datei anhängen", "Adjuntar archivo"}},
    {Key::FileTypeRejected,
     {"This file type can't be sent.", "Bu dosya türü gönderilemiyor.",
      "Dieser Dateityp kann nicht gesendet werden.", "No se puede enviar este tipo de archivo."}},
    {Key::FileTooLarge,
     {"The file is larger than 10 MB.", "Dosya 10 MB'tan büyük.", "Die Datei ist größer als 10 MB.",
      "El archivo supera los 10 MB."}},
    {Key::FileUnreadable,
     {"The file couldn't be read.", "Dosya okunamadı.", "Die Datei konnte nicht gelesen werden.",
      "No se pudo leer el archivo."}},
    {Key::TooManyFiles,
     {"Up to 5 files per message.", "En fazla 5 dosya eklenebilir.",
      "Höchstens 5 Dateien pro Nachricht.", "Máximo 5 archivos por mensaje."}},
    {Key::OpenApp,
     {"Open Brambleview", "Brambleview'ı aç", "Brambleview öffnen", "Abrir Brambleview"}},
    {Key::StartAtLogin,
     {"Start at login", "Oturum açılınca başlat", "Bei der Anmeldung starten",
      "Abrir al iniciar sesión"}},
    {Key::TokenNotDeleted,
     {"Signed out, but the saved session couldn't be deleted from the keychain. It won't be used "
      "again.",
      "Çıkış yapıldı, ancak kayıtlı oturum anahtar zincirinden silinemedi. Bir daha "
      "kullanılmayacak.",
      "Abgemeldet, aber die gespeicherte Sitzung konnte nicht aus dem Schlüsselbund gelöscht "
      "werden. Sie wird nicht mehr verwendet.",
      "Sesión cerrada, pero no se pudo borrar la sesión guardada del llavero. No se volverá a "
      "usar."}},
    {Key::KeychainTimedOut,
     {"The keychain didn't respond in time. Please sign in.",
      "Anahtar zinciri zamanında yanıt vermedi. Lütfen giriş yapın.",
      "Der Schlüsselbund hat nicht rechtzeitig geantwortet. Bitte anmelden.",
      "El llavero no respondió a tiempo. Inicia sesión."}},
    {Key::ReplyMayHaveArrived,
     {"Your reply may have arrived. Check the conversation before sending it again.",
      "Yanıtınız ulaşmış olabilir. Tekrar göndermeden önce konuşmayı kontrol edin.",
      "Ihre Antwort ist möglicherweise angekommen. Bitte vor erneutem Senden die Unterhaltung "
      "prüfen.",
      "Puede que tu respuesta haya llegado. Revisa la conversación antes de volver a enviarla."}},
    {Key::PostMayHaveArrived,
     {"Your team message or note may have been added. Check before adding it again.",
      "Ekip mesajınız veya notunuz eklenmiş olabilir. Tekrar eklemeden önce kontrol edin.",
      "Ihre Teamnachricht oder Notiz wurde möglicherweise hinzugefügt. Bitte vor erneutem "
      "Hinzufügen prüfen.",
      "Puede que tu mensaje al equipo o tu nota ya se haya añadido. Compruébalo antes de "
      "añadirlo de nuevo."}},
}};

// A row out of place would silently show one control's label on another.
constexpr bool rows_in_key_order() {
    // Checks row by row that position i holds key i. It runs only in the constant evaluation of
    // the assertion below, so this costs nothing at run time.
    for (std::size_t i = 0; i < table.size(); ++i)
        if (static_cast<std::size_t>(table[i].key) != i) return false;
    // Every row is in place, so `t` may index the table by key directly.
    return true;
}
// Fails the build when a row is moved, duplicated or missing, rather than showing the wrong label.
static_assert(rows_in_key_order());
// Ties the last key to `key_count`: with the order check, the row of `PostMayHaveArrived` must be
// the last. A key appended after it fails here until this line names the new last key.
static_assert(static_cast<std::size_t>(Key::PostMayHaveArrived) + 1 == key_count);

// The two-letter codes in the table's column order. `code` returns them, and `interface_locale`
// matches list entries against them.
constexpr std::array<std::string_view, lang_count> codes{"en", "tr", "de", "es"};

// Folds ASCII letters only, whatever the C locale is; any other byte, including each byte of a
// UTF-8 sequence, passes through unchanged.
constexpr char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

// No range check: `lang` must be one of the four values, or the index runs past `codes`.
std::string_view code(Lang lang) {
    return codes[static_cast<std::size_t>(lang)];
}

// Decides by the first two letters alone, case folded. "DE_at" gives German, a single letter or an
// empty string gives English, and "trk" gives Turkish, although `interface_locale` would skip such
// an entry.
Lang from_locale(std::string_view locale) {
    if (locale.size() < 2) return Lang::English;
    // The folded letters go into a local buffer so that they can be compared with the lowercase
    // literals below.
    const char prefix[2] = {ascii_lower(locale[0]), ascii_lower(locale[1])};
    const std::string_view two(prefix, 2);
    if (two == "tr") return Lang::Turkish;
    if (two == "de") return Lang::German;
    if (two == "es") return Lang::Spanish;
    return Lang::English;
}

// Walks a colon-separated preference list and returns the first entry whose two letters name a
// supported language, with its case and suffix as they stand. The result is a view into
// `languages` or `system_locale`, so the caller's strings must outlive it. For example,
// "fr:ES_mx:de" skips "fr" and returns "ES_mx".
std::string_view interface_locale(std::string_view languages, std::string_view system_locale) {
    while (!languages.empty()) {
        // With no colon left, `substr(0, npos)` takes the whole rest as the entry.
        const std::size_t colon = languages.find(':');
        const std::string_view entry = languages.substr(0, colon);
        // Emptying the list after its last entry ends the loop once that entry has been checked.
        languages =
            colon == std::string_view::npos ? std::string_view{} : languages.substr(colon + 1);
        // A language code of two letters, alone or followed by a region, encoding or variant
        // ("es", "es_MX", "de.UTF-8", "tr@euro"): a longer word is another language's code.
        if (entry.size() < 2 || (entry.size() > 2 && std::string_view("_.@-").find(entry[2]) ==
                                                         std::string_view::npos)) {
            // Empty entries, such as the one between the colons of "de::es", and one-letter
            // entries are skipped here too.
            continue;
        }
        // Only the entry's letters are folded; the codes are already lowercase. Suffixes are not
        // checked, so "de.anything" matches German.
        for (const std::string_view known : codes) {
            if (ascii_lower(entry[0]) == known[0] && ascii_lower(entry[1]) == known[1])
                return entry;
        }
    }
    // Returned unchecked when no entry matched or the list was empty; `from_locale` then maps any
    // language it does not know to English.
    return system_locale;
}

// Two array indexings, with no search and no allocation. The text lives in static storage for the
// program's life. Neither index is range-checked.
std::string_view t(Lang lang, Key key) {
    return table[static_cast<std::size_t>(key)].text[static_cast<std::size_t>(lang)];
}

} // namespace bv::i18n

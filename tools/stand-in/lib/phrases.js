'use strict';
// The sentences that demo visitors, agents and colleagues write, each in the four interface
// languages, so that a translation of a demo message is a real translation.

const visitor = [
  {
    en: 'Hi, I ordered a tent last week and it still has not shipped.',
    de: 'Hallo, ich habe letzte Woche ein Zelt bestellt und es ist immer noch nicht verschickt.',
    tr: 'Merhaba, geçen hafta bir çadır sipariş ettim ve hâlâ kargoya verilmedi.',
    es: 'Hola, pedí una tienda de campaña la semana pasada y todavía no se ha enviado.',
  },
  {
    en: 'Can I still change the delivery address?',
    de: 'Kann ich die Lieferadresse noch ändern?',
    tr: 'Teslimat adresini hâlâ değiştirebilir miyim?',
    es: '¿Todavía puedo cambiar la dirección de entrega?',
  },
  {
    en: 'The zipper on my jacket broke after two weeks.',
    de: 'Der Reißverschluss meiner Jacke ist nach zwei Wochen kaputtgegangen.',
    tr: 'Ceketimin fermuarı iki hafta sonra bozuldu.',
    es: 'La cremallera de mi chaqueta se rompió después de dos semanas.',
  },
  {
    en: 'Is the two-person tent really waterproof?',
    de: 'Ist das Zwei-Personen-Zelt wirklich wasserdicht?',
    tr: 'İki kişilik çadır gerçekten su geçirmez mi?',
    es: '¿La tienda para dos personas es realmente impermeable?',
  },
  {
    en: 'How long does a refund take?',
    de: 'Wie lange dauert eine Rückerstattung?',
    tr: 'Para iadesi ne kadar sürer?',
    es: '¿Cuánto tarda un reembolso?',
  },
  {
    en: 'Do you ship to Canada?',
    de: 'Liefert ihr auch nach Kanada?',
    tr: 'Kanada’ya gönderim yapıyor musunuz?',
    es: '¿Hacéis envíos a Canadá?',
  },
  {
    en: 'The sleeping bag is too small. Can I exchange it for a larger one?',
    de: 'Der Schlafsack ist zu klein. Kann ich ihn gegen einen größeren umtauschen?',
    tr: 'Uyku tulumu çok küçük. Daha büyüğüyle değiştirebilir miyim?',
    es: 'El saco de dormir es demasiado pequeño. ¿Puedo cambiarlo por uno más grande?',
  },
  {
    en: 'My payment failed, but the money was taken from my account.',
    de: 'Meine Zahlung ist fehlgeschlagen, aber das Geld wurde abgebucht.',
    tr: 'Ödemem başarısız oldu ama para hesabımdan çekildi.',
    es: 'Mi pago falló, pero el dinero se cargó en mi cuenta.',
  },
  {
    en: 'Is anyone there?',
    de: 'Ist da jemand?',
    tr: 'Orada kimse var mı?',
    es: '¿Hay alguien ahí?',
  },
  {
    en: 'Thanks, that helps a lot!',
    de: 'Danke, das hilft mir sehr!',
    tr: 'Teşekkürler, çok yardımcı oldu!',
    es: '¡Gracias, eso me ayuda mucho!',
  },
  {
    en: 'Can I rent a kayak for the weekend?',
    de: 'Kann ich ein Kajak fürs Wochenende mieten?',
    tr: 'Hafta sonu için kano kiralayabilir miyim?',
    es: '¿Puedo alquilar un kayak para el fin de semana?',
  },
  {
    en: 'Where can I find the size chart for hiking boots?',
    de: 'Wo finde ich die Größentabelle für Wanderschuhe?',
    tr: 'Yürüyüş botlarının beden tablosunu nerede bulabilirim?',
    es: '¿Dónde encuentro la tabla de tallas de las botas de montaña?',
  },
];

const agent = [
  {
    en: 'Thanks for waiting! Let me check that for you.',
    de: 'Danke fürs Warten! Ich sehe mir das gleich an.',
    tr: 'Beklediğiniz için teşekkürler! Hemen kontrol ediyorum.',
    es: '¡Gracias por esperar! Lo compruebo enseguida.',
  },
  {
    en: 'Your parcel left our warehouse this morning.',
    de: 'Dein Paket hat heute Morgen unser Lager verlassen.',
    tr: 'Paketiniz bu sabah depomuzdan çıktı.',
    es: 'Tu paquete salió de nuestro almacén esta mañana.',
  },
  {
    en: 'Refunds reach your account within five working days.',
    de: 'Rückerstattungen erreichen dein Konto innerhalb von fünf Werktagen.',
    tr: 'İadeler beş iş günü içinde hesabınıza ulaşır.',
    es: 'Los reembolsos llegan a tu cuenta en un plazo de cinco días hábiles.',
  },
  {
    en: 'I have sent you a free return label by e-mail.',
    de: 'Ich habe dir ein kostenloses Rücksendeetikett per E-Mail geschickt.',
    tr: 'Size e-posta ile ücretsiz bir iade etiketi gönderdim.',
    es: 'Te he enviado una etiqueta de devolución gratuita por correo electrónico.',
  },
  {
    en: 'Yes, that is possible until the parcel is handed to the carrier.',
    de: 'Ja, das geht, bis das Paket an den Versanddienst übergeben wird.',
    tr: 'Evet, paket kargo firmasına teslim edilene kadar bu mümkün.',
    es: 'Sí, es posible hasta que el paquete se entregue al transportista.',
  },
  {
    en: 'Is there anything else I can help you with?',
    de: 'Kann ich dir sonst noch helfen?',
    tr: 'Size yardımcı olabileceğim başka bir şey var mı?',
    es: '¿Hay algo más en lo que pueda ayudarte?',
  },
];

const team = [
  'Can someone with refund rights take a look at this one?',
  'I know this customer, the last order had the same problem.',
  'Warehouse confirmed: the parcel is on the truck.',
  'Handing this over to the night shift.',
  'The payment provider had an outage between 9 and 10.',
];

module.exports = {
  visitor,
  agent,
  team,
  languages : ['en', 'de', 'tr', 'es']
};

// The six skills models that ship with the program, offered by the classroom
// creation dialog in this order (the first is preselected). Their texts end up
// in the booklets parents read, so they are proof-read French: a skill is a
// sentence in the pupil's voice and ends with its point, a domain or main skill
// is a heading and has none. A classroom copies the texts when it is created
// and never reads its model again, so a correction here reaches new classrooms
// only. Strings are written in double quotes so that the apostrophes need no
// escaping.
import type { SkillsModel } from './types';

// The three empty models share their five domains and main skills: the
// teacher fills in the skills. Each model gets its own copy of the tree.
const emptyModelDomains: SkillsModel["skills"] = [
  {
    title: "Mobiliser le langage dans toutes ses dimensions",
    color: "#C40000",
    icon: "fa-solid fa-comment",
    skills: [
      { title: "L'oral : Oser entrer en communication", skills: [] },
      { title: "L'oral : Comprendre et apprendre", skills: [] },
      { title: "L'oral : Échanger et réfléchir avec les autres", skills: [] },
      { title: "L'oral : Enrichir le vocabulaire", skills: [] },
      { title: "L'oral : Acquérir et développer la syntaxe", skills: [] },
      { title: "L'oral : Acquérir et développer une conscience phonologique", skills: [] },
      { title: "L'oral : Éveiller à la diversité linguistique", skills: [] },
      { title: "L'écrit : Écouter et comprendre l'écrit", skills: [] },
      { title: "L'écrit : Découvrir la fonction de l'écrit", skills: [] },
      { title: "L'écrit : Commencer à produire des écrits et en découvrir le fonctionnement", skills: [] },
      { title: "L'écrit : Découvrir le principe alphabétique", skills: [] },
      { title: "L'écrit : Commencer à écrire tout seul", skills: [] },
    ],
  },
  {
    title: "Agir, s'exprimer, comprendre à travers l'activité physique",
    color: "#F233D1",
    icon: "fa-solid fa-person-running",
    skills: [
      { title: "Agir dans l'espace, sur la durée et sur les objets", skills: [] },
      { title: "Adapter ses équilibres et ses déplacements à des environnements et contraintes variés", skills: [] },
      { title: "Communiquer avec les autres au travers d'actions à visée expressive ou artistique", skills: [] },
      { title: "Collaborer, coopérer, s'opposer", skills: [] },
    ],
  },
  {
    title: "Agir, s'exprimer, comprendre à travers l'activité artistique",
    color: "#7E02B8",
    icon: "fa-solid fa-paintbrush",
    skills: [
      { title: "Dessiner", skills: [] },
      { title: "S'exercer au graphisme décoratif", skills: [] },
      { title: "Réaliser des compositions plastiques planes et en volume", skills: [] },
      { title: "Observer, comprendre et transformer des images", skills: [] },
      { title: "Jouer avec sa voix et acquérir un répertoire de comptines et de chansons", skills: [] },
      { title: "Explorer les instruments et utiliser les sonorités du corps", skills: [] },
      { title: "Affiner son écoute", skills: [] },
      { title: "Pratiquer quelques activités du spectacle vivant", skills: [] },
    ],
  },
  {
    title: "Acquérir les premiers outils mathématiques",
    color: "#FFD43B",
    icon: "fa-solid fa-calculator",
    skills: [
      { title: "Construire les nombres pour exprimer les quantités", skills: [] },
      { title: "Stabiliser la connaissance des petits nombres", skills: [] },
      { title: "Utiliser le nombre pour désigner un rang, une position", skills: [] },
      { title: "Utiliser le nombre pour résoudre des problèmes", skills: [] },
      { title: "Acquérir la suite orale des mots-nombres", skills: [] },
      { title: "Écrire les nombres avec des chiffres", skills: [] },
      { title: "Dénombrer", skills: [] },
      { title: "Explorer des formes, des grandeurs, des suites organisées", skills: [] },
    ],
  },
  {
    title: "Explorer le monde",
    color: "#0FE523",
    icon: "fa-solid fa-earth-europe",
    skills: [
      { title: "Se repérer dans le temps", skills: [] },
      { title: "Se repérer dans l'espace", skills: [] },
      { title: "Découvrir le monde du vivant", skills: [] },
      { title: "Explorer la matière", skills: [] },
      { title: "Utiliser, fabriquer, manipuler des objets", skills: [] },
      { title: "Utiliser des outils numériques", skills: [] },
    ],
  },
];

function emptyModel(title: string): SkillsModel {
  return { title, skills: structuredClone(emptyModelDomains) };
}

export const models = {
  "Petite section": {
    title: "Petite section",
    skills: [
      {
        title: "Mobiliser le langage dans toutes ses dimensions",
        color: "#C40000",
        icon: "fa-solid fa-comment",
        skills: [
          {
            title: "L'oral : Oser entrer en communication",
            skills: [
              { title: "Je communique avec des gestes." },
              { title: "Je sais communiquer avec des mots." },
              { title: "Je sais communiquer avec des phrases simples." },
              { title: "J'ai réussi à jouer une histoire avec des marionnettes." },
            ],
          },
          {
            title: "L'oral : Échanger et réfléchir avec les autres",
            skills: [
              { title: "J'ai réussi à prendre une carte où la personne a peur." },
              { title: "J'ai réussi à prendre une carte où la personne est contente." },
            ],
          },
          { title: "L'oral : Commencer à réfléchir sur la langue et acquérir une conscience phonologique", skills: [] },
          {
            title: "L'écrit : Écouter de l'écrit et comprendre",
            skills: [
              { title: "Je prends plaisir à écouter une histoire." },
              { title: "Je sais dire le titre d'une histoire étudiée en classe." },
              { title: "Je nomme les personnages d'une histoire." },
            ],
          },
          {
            title: "L'écrit : Découvrir la fonction de l'écrit",
            skills: [
              { title: "Je manipule et range correctement un livre." },
            ],
          },
          {
            title: "L'écrit : Découvrir le principe alphabétique",
            skills: [
              { title: "Je nomme quelques lettres en capitales d'imprimerie." },
              { title: "J'ai réussi à retrouver l'initiale de mon prénom." },
              { title: "Je retrouve des lettres en capitales d'imprimerie identiques aux modèles." },
              { title: "J'ai réussi à placer les lettres de mon prénom dans le bon ordre." },
            ],
          },
          {
            title: "L'écrit : Commencer à écrire tout seul",
            skills: [
              { title: "Je reconnais mon prénom à l'aide de ma photo." },
              { title: "Je reconnais mon prénom en capitales d'imprimerie." },
              { title: "Je reconstitue mon prénom avec le modèle." },
              { title: "Je tiens correctement mon crayon." },
              { title: "J'ai réussi à construire une ligne verticale avec des carrés." },
              { title: "J'ai réussi à construire une ligne verticale avec des cubes." },
              { title: "J'ai réussi à placer des lignes verticales sur le crocodile ou sur l'ours." },
              { title: "J'ai réussi à tracer des lignes horizontales." },
              { title: "J'ai réussi à tracer des lignes verticales." },
              { title: "Je sais réaliser l'initiale de mon prénom avec des objets." },
              { title: "J'ai réussi à construire mon initiale en pâte à modeler." },
              { title: "J'ai réussi à placer les lettres de mon prénom dans le bon ordre." },
              { title: "J'ai réussi à placer des lignes verticales et des lignes horizontales." },
              { title: "J'ai réussi à placer les lettres de mon prénom avec un modèle différent des lettres." },
              { title: "J'ai réussi à tracer mon initiale à l'aide de rigoles dans un galet." },
              { title: "J'ai réussi à tracer mon initiale." },
              { title: "J'ai réussi à tracer un rond." },
            ],
          },
          {
            title: "L'oral : Comprendre et apprendre",
            skills: [
              { title: "J'explique ce que je suis en train de faire." },
            ],
          },
          { title: "L'écrit : Commencer à produire des écrits et en découvrir le fonctionnement", skills: [] },
          { title: "Éveil à la diversité linguistique", skills: [] },
        ],
      },
      {
        title: "Agir, s'exprimer, comprendre à travers l'activité physique",
        color: "#F233D1",
        icon: "fa-solid fa-person-running",
        skills: [
          {
            title: "Courir",
            skills: [
              { title: "Je cours pour attraper, pour m'échapper ou pour déplacer un objet." },
            ],
          },
          {
            title: "Sauter",
            skills: [
              { title: "J'enjambe un objet." },
              { title: "Je saute en contrebas." },
              { title: "Je saute à pieds joints." },
            ],
          },
          {
            title: "Lancer, faire rouler, attraper",
            skills: [
              { title: "J'accepte de me séparer de l'objet." },
              { title: "Je fais rouler un objet." },
            ],
          },
          {
            title: "Grimper, s'équilibrer, rouler",
            skills: [
              { title: "Je me déplace de différentes façons : en rampant, à 4 pattes, à reculons." },
              { title: "J'ose m'engager dans une activité d'équilibre." },
              { title: "J'ai réussi à prendre des risques sur un parcours." },
            ],
          },
          {
            title: "Piloter",
            skills: [
              { title: "Je pédale sur un tricycle adapté à ma taille." },
            ],
          },
          {
            title: "S'exprimer corporellement, danser",
            skills: [
              { title: "Je participe à un jeu dansé ou à une ronde." },
            ],
          },
          {
            title: "Collaborer, coopérer, s'opposer",
            skills: [
              { title: "J'accepte de donner ou d'échanger un objet." },
            ],
          },
          { title: "Nager", skills: [] },
        ],
      },
      {
        title: "Agir, s'exprimer, comprendre à travers l'activité artistique",
        color: "#7E02B8",
        icon: "fa-solid fa-paintbrush",
        skills: [
          {
            title: "Dessiner",
            skills: [
              { title: "Je prends plaisir à dessiner librement." },
            ],
          },
          {
            title: "S'exercer au graphisme décoratif",
            skills: [
              { title: "Je trace des graphismes sur grand format : des lignes horizontales." },
              { title: "Je trace des graphismes sur grand format : des lignes verticales." },
              { title: "Je trace des graphismes moins guidés sur grand format : des lignes horizontales." },
              { title: "Je trace des graphismes moins guidés sur grand format : des lignes verticales." },
              { title: "Je trace des graphismes sur grand format : des ronds." },
            ],
          },
          {
            title: "Réaliser des compositions plastiques, planes et en volume",
            skills: [
              { title: "Je remplis une surface délimitée." },
              { title: "Je décolle et colle des gommettes." },
              { title: "Je réalise un collage." },
              { title: "Je modèle des colombins." },
              { title: "Je modèle des boules." },
              { title: "Je construis un cadre autour du support." },
              { title: "J'ai réussi à participer à une œuvre collective." },
            ],
          },
          {
            title: "Observer, comprendre et transformer des images",
            skills: [
              { title: "J'associe 2 couleurs identiques." },
              { title: "Je reconnais et nomme quelques couleurs." },
            ],
          },
          {
            title: "Jouer avec sa voix et acquérir un répertoire de comptines et de chansons",
            skills: [
              { title: "Je participe aux chants collectifs." },
            ],
          },
          { title: "Affiner son écoute", skills: [] },
          { title: "Explorer des instruments, utiliser les sonorités du corps", skills: [] },
          { title: "Pratiquer quelques activités des arts du spectacle vivant", skills: [] },
        ],
      },
      {
        title: "Acquérir les premiers outils mathématiques",
        color: "#FFD43B",
        icon: "fa-solid fa-calculator",
        skills: [
          {
            title: "Découvrir les nombres et leurs utilisations",
            skills: [
              { title: "J'estime des quantités en utilisant les termes « beaucoup », « pas beaucoup », « pas du tout »." },
              { title: "Je réalise des correspondances terme à terme." },
              { title: "Je produis une collection d'objets visuellement identique à celle donnée." },
              { title: "Je connais la suite des nombres jusqu'à 5." },
              { title: "Je dénombre des quantités jusqu'à 3." },
              { title: "Je sais prendre une quantité donnée d'éléments jusqu'à 3." },
              { title: "Je réalise une distribution." },
              { title: "Je reconnais les constellations du dé et de la main." },
              { title: "J'ai réussi à construire un 1 avec des colombins en pâte à modeler." },
              { title: "J'ai réussi à construire un 1 avec des objets à assembler." },
              { title: "J'ai réussi à mettre uniquement la carte 1 dans la boîte." },
              { title: "J'ai réussi à prendre 1 marron quand la flèche indiquait 1." },
              { title: "J'ai réussi à prendre seulement un marron à la fois dans le panier." },
              { title: "J'ai réussi à donner un marron à chaque hérisson (panier à côté)." },
              { title: "J'ai réussi à donner un marron à chaque hérisson (panier éloigné)." },
              { title: "J'ai réussi à me placer par 2 dans les cerceaux." },
              { title: "J'ai réussi à placer la bonne quantité de marrons comme sur le modèle." },
              { title: "J'ai réussi à représenter la quantité de marrons par un dessin." },
              { title: "J'ai réussi à associer le chiffre et la quantité d'animaux." },
              { title: "J'ai réussi à associer le chiffre et la quantité jusqu'à 2." },
              { title: "J'ai réussi à dire le nombre d'animaux de la carte." },
            ],
          },
          {
            title: "Explorer des formes, des grandeurs, des suites organisées",
            skills: [
              { title: "Je réalise un puzzle." },
              { title: "Je sais classer par couleur." },
              { title: "Je sais classer par forme." },
              { title: "Je sais comparer la taille de deux objets (plus petit ou plus grand)." },
              { title: "J'ai réussi à ranger les objets par couleur." },
              { title: "Je réalise un encastrement." },
              { title: "Je sais utiliser le vocabulaire « petit/grand » pour comparer deux objets." },
              { title: "J'ai réussi à placer les jetons pour obtenir un algorithme." },
              { title: "J'ai réussi à ranger des objets du plus grand au plus petit (ou inversement)." },
              { title: "Je reconnais les formes usuelles telles que le cercle, le triangle et le carré." },
              { title: "Je réalise un algorithme de deux couleurs." },
            ],
          },
          { title: "Résoudre des problèmes", skills: [] },
        ],
      },
      {
        title: "Explorer le monde",
        color: "#0FE523",
        icon: "fa-solid fa-earth-europe",
        skills: [
          {
            title: "Se repérer dans le temps",
            skills: [
              { title: "J'ordonne les différents moments de la matinée." },
              { title: "Je sais placer 3 images séquentielles d'une histoire dans l'ordre chronologique." },
              { title: "Je nomme les différents moments de la matinée." },
            ],
          },
          {
            title: "Se repérer dans l'espace",
            skills: [
              { title: "Je me repère dans l'espace de la classe." },
              { title: "J'identifie les espaces de l'école (salle de classe, cour de récréation, toilettes, salle de motricité)." },
              { title: "Je situe des objets (dedans/dehors, à l'intérieur/à l'extérieur)." },
              { title: "J'ai réussi à construire une maison en suivant le modèle." },
              { title: "J'ai réussi à faire un puzzle de 3 pièces." },
              { title: "J'ai réussi à faire un puzzle de 6 pièces." },
              { title: "J'ai réussi à construire un sapin en plaçant les bandes de la plus grande à la plus petite." },
              { title: "J'ai réussi à faire un puzzle de 4 pièces." },
              { title: "Je repère différentes positions : derrière, devant, à côté, dedans." },
              { title: "Je sais situer des objets (en haut/en bas)." },
            ],
          },
          {
            title: "Découvrir le monde du vivant",
            skills: [
              { title: "Je situe et je nomme quelques parties du corps." },
              { title: "Je dessine un bonhomme." },
              { title: "Je sais me laver les mains tout seul." },
              { title: "J'ai réussi à dessiner une tête." },
              { title: "J'ai réussi à reconstituer un père Noël." },
              { title: "Je reconstitue un bonhomme." },
              { title: "J'ai réussi à construire un bonhomme en pâte à modeler." },
            ],
          },
          {
            title: "Découvrir le monde du vivant : LES ANIMAUX",
            skills: [
              { title: "Je reconnais et nomme des animaux observés ou élevés en classe." },
            ],
          },
          {
            title: "Découvrir le monde du vivant : LES VÉGÉTAUX",
            skills: [
              { title: "Je participe à la plantation de graines." },
              { title: "Je fais la différence entre ce qui est une graine et ce qui n'en est pas." },
            ],
          },
          {
            title: "Explorer la matière",
            skills: [
              { title: "Je manipule la matière : je transvase, je malaxe, je transporte." },
            ],
          },
          {
            title: "Utiliser, fabriquer, manipuler des objets",
            skills: [
              { title: "Je sais appeler un adulte en cas de danger pour moi et pour un autre camarade." },
              { title: "Je réalise une construction libre." },
              { title: "J'ai réussi à utiliser correctement un atelier de manipulation." },
            ],
          },
          { title: "Utiliser des outils numériques", skills: [] },
        ],
      },
      {
        title: "Apprendre ensemble et vivre ensemble",
        color: "#146EBE",
        icon: "fa-solid fa-people-group",
        skills: [
          {
            title: "Comprendre la fonction de l'école",
            skills: [
              { title: "J'accepte de participer aux activités." },
              { title: "Je reconnais les adultes de la classe." },
              { title: "Je nomme les adultes de l'école." },
            ],
          },
          { title: "Se construire comme une personne singulière au sein d'un groupe", skills: [] },
        ],
      },
    ],
  },
  "Moyenne section": {
    title: "Moyenne section",
    skills: [
      {
        title: "Mobiliser le langage dans toutes ses dimensions",
        color: "#C40000",
        icon: "fa-solid fa-comment",
        skills: [
          {
            title: "L'oral : Oser entrer en communication",
            skills: [
              { title: "Je prends la parole en groupe." },
              { title: "Je communique avec des phrases complexes." },
            ],
          },
          {
            title: "L'oral : Échanger et réfléchir avec les autres",
            skills: [
              { title: "J'utilise le pronom JE pour parler de moi." },
              { title: "J'utilise les pronoms IL ou ELLE selon le genre de l'objet dont on parle." },
            ],
          },
          {
            title: "L'oral : Commencer à réfléchir sur la langue et acquérir une conscience phonologique",
            skills: [
              { title: "Je dénombre les syllabes d'un mot." },
              { title: "Je scande les syllabes d'un mot." },
            ],
          },
          {
            title: "L'écrit : Écouter de l'écrit et comprendre",
            skills: [
              { title: "Je reformule une histoire en m'aidant des illustrations." },
            ],
          },
          {
            title: "L'écrit : Découvrir la fonction de l'écrit",
            skills: [
              { title: "Je distingue un album d'un livre documentaire." },
            ],
          },
          {
            title: "L'écrit : Découvrir le principe alphabétique",
            skills: [
              { title: "Je nomme quelques lettres en script." },
            ],
          },
          {
            title: "L'écrit : Commencer à écrire tout seul",
            skills: [
              { title: "Je recopie un mot en capitales d'imprimerie." },
              { title: "J'écris mon prénom en capitales d'imprimerie avec modèle." },
              { title: "J'écris mon prénom en capitales d'imprimerie sans modèle." },
              { title: "Je sais écrire l'initiale de mon prénom." },
              { title: "Je sais reconstituer des mots connus en capitales d'imprimerie à partir d'un modèle." },
              { title: "Je sais tracer des lignes brisées." },
            ],
          },
          {
            title: "L'oral : Comprendre et apprendre",
            skills: [
              { title: "Je sais catégoriser des éléments." },
            ],
          },
          {
            title: "L'écrit : Commencer à produire des écrits et en découvrir le fonctionnement",
            skills: [
              { title: "Je sais reconstituer mon prénom en pâte à modeler." },
            ],
          },
          { title: "Éveil à la diversité linguistique", skills: [] },
        ],
      },
      {
        title: "Agir, s'exprimer, comprendre à travers l'activité physique",
        color: "#F233D1",
        icon: "fa-solid fa-person-running",
        skills: [
          {
            title: "Courir",
            skills: [
              { title: "Je cours en franchissant des obstacles." },
              { title: "Je cours en suivant un chemin donné." },
            ],
          },
          {
            title: "Sauter",
            skills: [
              { title: "Je saute à cloche-pied." },
              { title: "Je saute loin." },
            ],
          },
          {
            title: "Lancer, faire rouler, attraper",
            skills: [
              { title: "Je lance loin." },
              { title: "Je lance par-dessus un obstacle." },
            ],
          },
          {
            title: "Grimper, s'équilibrer, rouler",
            skills: [
              { title: "Je m'équilibre." },
              { title: "Je grimpe, j'escalade, je me suspends." },
            ],
          },
          {
            title: "Piloter",
            skills: [
              { title: "Je m'équilibre sur une trottinette." },
            ],
          },
          {
            title: "S'exprimer corporellement, danser",
            skills: [
              { title: "Je reproduis les mouvements d'un adulte ou d'un camarade." },
            ],
          },
          {
            title: "Collaborer, coopérer, s'opposer",
            skills: [
              { title: "J'accepte d'entrer en contact avec un adversaire." },
            ],
          },
          { title: "Nager", skills: [] },
        ],
      },
      {
        title: "Agir, s'exprimer, comprendre à travers l'activité artistique",
        color: "#7E02B8",
        icon: "fa-solid fa-paintbrush",
        skills: [
          {
            title: "Dessiner",
            skills: [
              { title: "Je représente quelque chose d'identifiable." },
              { title: "Je dessine à l'aide d'un modèle." },
            ],
          },
          {
            title: "S'exercer au graphisme décoratif",
            skills: [
              { title: "Je trace des graphismes simples en miniaturisant mon geste : des lignes verticales." },
              { title: "Je trace des graphismes simples en miniaturisant mon geste : des lignes horizontales." },
              { title: "Je trace des graphismes simples en miniaturisant mon geste : des ronds." },
            ],
          },
          {
            title: "Réaliser des compositions plastiques, planes et en volume",
            skills: [
              { title: "Je sais déchirer des papiers." },
              { title: "Je colorie sans dépasser." },
              { title: "Je tiens correctement mes ciseaux." },
            ],
          },
          {
            title: "Observer, comprendre et transformer des images",
            skills: [
              { title: "Je mobilise mon attention à un moment d'écoute." },
              { title: "J'identifie un son (objet, cri, animal, instrument)." },
            ],
          },
          {
            title: "Jouer avec sa voix et acquérir un répertoire de comptines et de chansons",
            skills: [
              { title: "J'ai mémorisé et je chante une chanson." },
            ],
          },
          { title: "Affiner son écoute", skills: [] },
          { title: "Explorer des instruments, utiliser les sonorités du corps", skills: [] },
          { title: "Pratiquer quelques activités des arts du spectacle vivant", skills: [] },
        ],
      },
      {
        title: "Acquérir les premiers outils mathématiques",
        color: "#FFD43B",
        icon: "fa-solid fa-calculator",
        skills: [
          {
            title: "Découvrir les nombres et leurs utilisations",
            skills: [
              { title: "Je connais la suite des nombres jusqu'à 10." },
              { title: "Je dénombre des quantités jusqu'à 5." },
              { title: "Je sais prendre une quantité donnée d'éléments jusqu'à 5." },
              { title: "Je reconnais les constellations du dé et de la main." },
              { title: "Je reconnais les nombres écrits en chiffres." },
              { title: "Je compose et décompose les nombres." },
              { title: "Je sais modifier une collection pour avoir 3 objets." },
              { title: "Je sais dénombrer une quantité jusqu'à 3." },
              { title: "Je reconnais les différentes représentations des nombres de 1 à 4." },
              { title: "Je sais trouver différentes représentations du chiffre 5." },
              { title: "Je sais comparer deux quantités." },
              { title: "Je sais trouver le complément d'un nombre à 5." },
            ],
          },
          {
            title: "Explorer des formes, des grandeurs, des suites organisées",
            skills: [
              { title: "Je réalise un pavage." },
              { title: "J'identifie une suite répétitive et je la poursuis." },
              { title: "Je reproduis un assemblage de formes." },
              { title: "Je reconnais un rectangle." },
              { title: "Je dessine un carré." },
              { title: "Je dessine un triangle." },
              { title: "Je range 5 objets du plus petit au plus grand." },
              { title: "Je réalise un puzzle." },
              { title: "Je sais réaliser des puzzles de 12 pièces." },
              { title: "Je sais réaliser des puzzles de 15 pièces." },
              { title: "Je sais réaliser des puzzles de 28 pièces." },
              { title: "Je sais réaliser des puzzles de 35 pièces." },
              { title: "Je sais réaliser un puzzle de 24 pièces sans modèle." },
              { title: "Je sais réaliser un puzzle de 36 pièces sans modèle." },
              { title: "Je reconnais quelques formes géométriques (cercle, carré, triangle, rectangle)." },
              { title: "J'associe des formes géométriques identiques." },
              { title: "Je sais distinguer ce qui est lourd de ce qui est léger." },
            ],
          },
          { title: "Résoudre des problèmes", skills: [] },
        ],
      },
      {
        title: "Explorer le monde",
        color: "#0FE523",
        icon: "fa-solid fa-earth-europe",
        skills: [
          {
            title: "Se repérer dans le temps",
            skills: [
              { title: "Je raconte une histoire à partir de 5 images séquentielles." },
              { title: "Je dis les jours de la semaine dans l'ordre." },
            ],
          },
          {
            title: "Se repérer dans l'espace",
            skills: [
              { title: "Je sais paver une figure avec des éléments de différentes tailles." },
              { title: "Je réalise un puzzle en 3 dimensions." },
              { title: "Je sais me repérer sur un quadrillage." },
              { title: "Je connais quelques mots du vocabulaire spatial (dessus, dessous, à côté)." },
            ],
          },
          {
            title: "Découvrir le monde du vivant",
            skills: [
              { title: "Je situe et je nomme les parties du corps." },
              { title: "Je sais réaliser le même visage que sur la fiche modèle." },
              { title: "J'identifie les principales parties de mon corps." },
              { title: "Je me familiarise avec les cinq sens." },
            ],
          },
          {
            title: "Découvrir le monde du vivant : LES ANIMAUX",
            skills: [
              { title: "Je sais que les animaux ont besoin de se nourrir et de boire pour vivre." },
              { title: "J'identifie les étapes du cycle de vie du papillon." },
              { title: "J'identifie les étapes du cycle de vie de la grenouille." },
            ],
          },
          {
            title: "Découvrir le monde du vivant : LES VÉGÉTAUX",
            skills: [
              { title: "Je sais que les plantes ont besoin d'eau, de lumière et de nourriture pour se développer." },
              { title: "Je nomme les différentes parties d'une plante." },
            ],
          },
          {
            title: "Explorer la matière",
            skills: [
              { title: "Je connais deux états de l'eau : solide et liquide." },
              { title: "Je reconnais les différentes matières par le toucher." },
            ],
          },
          {
            title: "Utiliser, fabriquer, manipuler des objets",
            skills: [
              { title: "Je réalise une construction à partir d'un modèle." },
              { title: "Je sais réaliser des constructions en kappla avec modèle." },
            ],
          },
          { title: "Utiliser des outils numériques", skills: [] },
        ],
      },
      {
        title: "Apprendre ensemble et vivre ensemble",
        color: "#146EBE",
        icon: "fa-solid fa-people-group",
        skills: [
          {
            title: "Comprendre la fonction de l'école",
            skills: [
              { title: "Je travaille en autonomie." },
              { title: "J'aide un camarade." },
              { title: "Je respecte mes camarades." },
            ],
          },
          { title: "Se construire comme une personne singulière au sein d'un groupe", skills: [] },
        ],
      },
    ],
  },
  "Grande section": {
    title: "Grande section",
    skills: [
      {
        title: "Mobiliser le langage dans toutes ses dimensions",
        color: "#C40000",
        icon: "fa-solid fa-comment",
        skills: [
          { title: "L'oral : Oser entrer en communication", skills: [] },
          { title: "L'oral : Échanger et réfléchir avec les autres", skills: [] },
          {
            title: "L'oral : Commencer à réfléchir sur la langue et acquérir une conscience phonologique",
            skills: [
              { title: "J'identifie le premier son d'un mot." },
              { title: "J'associe des mots qui riment." },
              { title: "J'identifie la dernière syllabe d'un mot." },
              { title: "J'identifie la première syllabe d'un mot." },
              { title: "Je récite une poésie de mémoire en mettant le ton." },
              { title: "J'ai mémorisé une poésie." },
              { title: "Je code et je localise les syllabes d'un mot." },
              { title: "Je sais dénombrer les syllabes d'un mot et les coder." },
              { title: "Je sais associer 2 mots qui commencent par la même syllabe." },
              { title: "Je sais associer des mots qui ont la même syllabe finale." },
              { title: "Je fusionne deux syllabes pour former un mot." },
            ],
          },
          {
            title: "L'écrit : Écouter de l'écrit et comprendre",
            skills: [
              { title: "J'émets des hypothèses sur la suite d'une histoire." },
              { title: "Je reformule une histoire sans les illustrations." },
            ],
          },
          {
            title: "L'écrit : Découvrir la fonction de l'écrit",
            skills: [
              { title: "J'identifie et nomme différents supports d'écrit : livre, recette, lettre, journal, affiche." },
              { title: "J'identifie des mots identiques." },
            ],
          },
          {
            title: "L'écrit : Découvrir le principe alphabétique",
            skills: [
              { title: "Je nomme des lettres en cursive." },
              { title: "J'associe les lettres dans les trois écritures : capitale d'imprimerie, minuscule script et cursive." },
              { title: "Je connais le son de certaines lettres." },
              { title: "Je sais ordonner les lettres en capitales dans l'ordre alphabétique." },
              { title: "Je sais compléter un alphabet à trous avec les lettres en capitales." },
              { title: "Je sais compléter un alphabet à trous des lettres en script à partir d'un modèle." },
              { title: "Je sais retrouver les lettres de mon prénom en script." },
              { title: "Je sais associer les lettres en capitales d'imprimerie et en script." },
              { title: "Je sais replacer correctement les lettres en script à côté de celles en capitales." },
              { title: "Je sais recomposer mon prénom en écriture cursive avec des lettres mobiles." },
              { title: "Je sais ranger dans l'ordre les lettres de l'alphabet." },
              { title: "Je sais associer des mots en capitales et en script." },
              { title: "Je sais retrouver les lettres en écriture cursive pour reconstituer un mot référent." },
              { title: "Je sais associer les lettres en capitales avec celles en cursive." },
            ],
          },
          {
            title: "L'écrit : Commencer à écrire tout seul",
            skills: [
              { title: "Je recopie un mot en cursive." },
              { title: "J'écris mon prénom en cursive avec modèle." },
              { title: "J'écris un mot en m'appuyant sur les sons entendus." },
              { title: "J'écris mon prénom en cursive sans modèle." },
              { title: "Je sais former les lettres de mon prénom en capitales à la pâte à modeler." },
              { title: "Je sais reconstituer mon prénom en script avec des lettres mobiles." },
              { title: "Je sais former les lettres de mon prénom en écriture cursive à la pâte à modeler." },
              { title: "Je sais reconstituer mon prénom en cursive avec des lettres mobiles." },
              { title: "Je sais reconstituer des mots connus en script à partir d'un modèle." },
            ],
          },
          {
            title: "L'oral : Comprendre et apprendre",
            skills: [
              { title: "Je raconte un événement en respectant la chronologie." },
            ],
          },
          {
            title: "L'écrit : Commencer à produire des écrits et en découvrir le fonctionnement",
            skills: [
              { title: "Je participe spontanément à la production d'un écrit en groupe." },
              { title: "Je sais créer une phrase écrite." },
            ],
          },
          { title: "Éveil à la diversité linguistique", skills: [] },
        ],
      },
      {
        title: "Agir, s'exprimer, comprendre à travers l'activité physique",
        color: "#F233D1",
        icon: "fa-solid fa-person-running",
        skills: [
          {
            title: "Courir",
            skills: [
              { title: "Je cours en slalomant." },
              { title: "Je participe à une course de relais." },
              { title: "Je cours longtemps." },
            ],
          },
          {
            title: "Sauter",
            skills: [
              { title: "Je saute haut." },
              { title: "J'enchaîne des sauts." },
              { title: "Je sais rebondir 5 fois sur le trampoline avant de sauter en avant." },
            ],
          },
          {
            title: "Lancer, faire rouler, attraper",
            skills: [
              { title: "Je lance de façon précise." },
              { title: "Je lance un objet à quelqu'un." },
              { title: "J'attrape un objet." },
            ],
          },
          {
            title: "Grimper, s'équilibrer, rouler",
            skills: [
              { title: "Je me déplace avec des échasses." },
              { title: "Je fais une roulade." },
              { title: "Je sais me déplacer sur une poutre en m'équilibrant." },
            ],
          },
          {
            title: "Piloter",
            skills: [
              { title: "Je m'équilibre sur un vélo à deux roues." },
            ],
          },
          {
            title: "S'exprimer corporellement, danser",
            skills: [
              { title: "J'enchaîne des mouvements complexes." },
            ],
          },
          {
            title: "Collaborer, coopérer, s'opposer",
            skills: [
              { title: "Je respecte les règles et j'accepte de perdre." },
              { title: "Je résiste aux attaques de mon adversaire." },
              { title: "Je mets en œuvre des stratégies pour gagner." },
              { title: "Je participe à des jeux de coopération et d'opposition." },
            ],
          },
          { title: "Nager", skills: [] },
        ],
      },
      {
        title: "Agir, s'exprimer, comprendre à travers l'activité artistique",
        color: "#7E02B8",
        icon: "fa-solid fa-paintbrush",
        skills: [
          { title: "Dessiner", skills: [] },
          {
            title: "S'exercer au graphisme décoratif",
            skills: [
              { title: "Je trace des graphismes de plus en plus complexes en miniaturisant mon geste." },
              { title: "Je combine des graphismes pour en créer de nouveaux." },
            ],
          },
          {
            title: "Réaliser des compositions plastiques, planes et en volume",
            skills: [
              { title: "Je découpe sur une ligne." },
              { title: "Je crée une composition personnelle." },
            ],
          },
          {
            title: "Observer, comprendre et transformer des images",
            skills: [
              { title: "J'utilise des termes précis pour décrire un extrait musical." },
              { title: "Je distingue une photographie d'une illustration." },
            ],
          },
          {
            title: "Jouer avec sa voix et acquérir un répertoire de comptines et de chansons",
            skills: [
              { title: "Je module ma voix en fonction d'une consigne." },
              { title: "J'ose chanter seul en public." },
              { title: "Je reproduis un rythme simple." },
            ],
          },
          { title: "Affiner son écoute", skills: [] },
          { title: "Explorer des instruments, utiliser les sonorités du corps", skills: [] },
          { title: "Pratiquer quelques activités des arts du spectacle vivant", skills: [] },
        ],
      },
      {
        title: "Acquérir les premiers outils mathématiques",
        color: "#FFD43B",
        icon: "fa-solid fa-calculator",
        skills: [
          {
            title: "Découvrir les nombres et leurs utilisations",
            skills: [
              { title: "Je connais la suite des nombres jusqu'à 30." },
              { title: "Je dénombre des quantités jusqu'à 10." },
              { title: "Je sais prendre une quantité donnée d'éléments jusqu'à 10." },
              { title: "Je reconnais les constellations du dé et de la main." },
              { title: "Je reconnais les nombres écrits en chiffres." },
              { title: "Je compose et décompose les nombres." },
              { title: "J'ajoute et retire des éléments à une collection." },
              { title: "Je réalise un partage équitable." },
              { title: "Je comprends et verbalise le rang d'un élément : le premier, le deuxième, etc." },
              { title: "J'ordonne les nombres de 1 à 20." },
              { title: "Je trouve le nombre précédent et le nombre suivant d'un nombre donné." },
              { title: "Je sais compléter la bande numérique avec les chiffres manquants jusqu'à 7." },
              { title: "Je sais décomposer le nombre 4." },
              { title: "Je sais réaliser des collections demandées à partir d'une écriture chiffrée jusqu'à 10." },
              { title: "Je sais trouver le complément d'un nombre à 4." },
              { title: "Je sais décomposer le nombre 5." },
              { title: "Je complète la bande numérique avec les nombres manquants jusqu'à 20." },
              { title: "Je sais dénombrer une quantité jusqu'à 6." },
              { title: "Je sais dénombrer une quantité jusqu'à 5." },
            ],
          },
          {
            title: "Explorer des formes, des grandeurs, des suites organisées",
            skills: [
              { title: "Je poursuis une suite répétitive à 3 éléments." },
              { title: "Je réalise un puzzle." },
              { title: "Je dessine un rectangle." },
              { title: "Je verbalise les caractéristiques des formes connues." },
              { title: "Je compare la masse de deux objets (plus léger, plus lourd)." },
              { title: "Je réalise un équilibre avec une balance." },
              { title: "Je sais réaliser un puzzle de 36 pièces." },
              { title: "Je range des objets du plus petit au plus grand ou inversement." },
              { title: "Je sais comparer et ranger des objets selon leur taille." },
              { title: "Je sais nommer, classer et donner quelques propriétés de formes connues." },
              { title: "Je sais réaliser un puzzle de 30 pièces." },
              { title: "Je sais réaliser un puzzle de 50 pièces." },
              { title: "Je sais réaliser un puzzle de 96 pièces." },
              { title: "Je réalise un pavage type tangram." },
              { title: "Je trace un trait à la règle." },
            ],
          },
          {
            title: "Résoudre des problèmes",
            skills: [
              { title: "Je sais chercher pour résoudre des petits problèmes." },
            ],
          },
        ],
      },
      {
        title: "Explorer le monde",
        color: "#0FE523",
        icon: "fa-solid fa-earth-europe",
        skills: [
          {
            title: "Se repérer dans le temps",
            skills: [
              { title: "Je connais le nom des saisons et leurs caractéristiques." },
              { title: "Je nomme les saisons et leurs caractéristiques." },
              { title: "Je me repère dans un calendrier." },
              { title: "Je nomme quelques mois de l'année." },
              { title: "Je raconte une situation vécue en classe en utilisant des connecteurs temporels." },
              { title: "Je sais ordonner des images pour reconstituer une histoire." },
            ],
          },
          {
            title: "Se repérer dans l'espace",
            skills: [
              { title: "Je dessine en fonction d'indicateurs spatiaux donnés." },
              { title: "Je me repère sur l'espace de la page." },
              { title: "Je distingue ma gauche de ma droite." },
              { title: "Je sais me repérer dans l'espace pour reproduire un modèle." },
              { title: "Je sais réaliser une maquette à partir d'étapes de construction." },
              { title: "Je sais réaliser un puzzle de 36 pièces." },
              { title: "Je sais reproduire une figure avec des élastiques sur des clous à partir d'un modèle." },
              { title: "Je sais réaliser un puzzle de 48 pièces." },
              { title: "Je sais me repérer sur un quadrillage et reproduire des modèles." },
              { title: "Je sais me repérer dans un tableau à double entrée." },
              { title: "Je commence à comprendre la symétrie." },
              { title: "Je connais le vocabulaire spatial : à gauche, à droite, en haut, derrière, etc." },
            ],
          },
          {
            title: "Découvrir le monde du vivant",
            skills: [
              { title: "Je dessine un bonhomme complet." },
              { title: "Je situe et je nomme les articulations du corps." },
              { title: "J'explique pourquoi j'ai besoin de boire et de manger." },
              { title: "Je situe et je nomme les parties du corps humain." },
              { title: "Je situe et je nomme des parties du visage humain." },
              { title: "Je nomme les cinq sens du corps humain." },
            ],
          },
          {
            title: "Découvrir le monde du vivant : LES ANIMAUX",
            skills: [
              { title: "Je nomme les étapes du cycle de vie du papillon." },
              { title: "Je nomme les étapes du cycle de vie de la grenouille." },
            ],
          },
          {
            title: "Découvrir le monde du vivant : LES VÉGÉTAUX",
            skills: [
              { title: "Je connais les principales étapes du développement d'une plante." },
              { title: "Je décris les différentes étapes d'une plantation." },
            ],
          },
          {
            title: "Explorer la matière",
            skills: [
              { title: "Par expérimentation, je sais dire si un objet flotte ou coule." },
            ],
          },
          {
            title: "Utiliser, fabriquer, manipuler des objets",
            skills: [
              { title: "Je choisis l'outil approprié pour répondre à une situation-problème en justifiant mon choix." },
              { title: "Je représente une construction par le dessin." },
              { title: "Je sais utiliser les propriétés des aimants." },
            ],
          },
          { title: "Utiliser des outils numériques", skills: [] },
        ],
      },
      {
        title: "Apprendre ensemble et vivre ensemble",
        color: "#146EBE",
        icon: "fa-solid fa-people-group",
        skills: [
          {
            title: "Comprendre la fonction de l'école",
            skills: [
              { title: "Je participe activement et en coopération à une recherche collective." },
            ],
          },
          {
            title: "Se construire comme une personne singulière au sein d'un groupe",
            skills: [
              { title: "Je sais travailler en autonomie." },
            ],
          },
        ],
      },
    ],
  },
  "Petite section (vide)": emptyModel("Petite section"),
  "Moyenne section (vide)": emptyModel("Moyenne section"),
  "Grande section (vide)": emptyModel("Grande section"),
} satisfies Record<string, SkillsModel>;

export type ModelName = keyof typeof models;

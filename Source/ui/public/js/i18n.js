// The page's texts in its three languages: the hover-help copy (`I18N`, a
// title and a body per control), the on-page captions and faces (`LABELS`),
// which element carries which tip (`TIP_BINDINGS`), and the tooltip lookup
// `tr`. Loading the module only declares these exports.
//
// Texts are stored exactly as shown. French puts a no-break space (\u00a0)
// before colons and semicolons and between a number and its unit, writes
// minus signs as U+2212 and apostrophes as U+2019; Chinese uses full-width
// punctuation.

/** Language codes, in the order of the language selector. */
export const LANGUAGES = ['en', 'fr', 'zh-Hans'];

/** Tooltip key -> { en, fr, 'zh-Hans' }, each { t: title, b: body }. */
export const I18N = Object.freeze({
    settings: {
        en: {
            t: 'Settings',
            b: 'Choose the language of this interface and whether hover help appears. The language is remembered with the session; the hover-help switch is not.',
        },
        fr: {
            t: 'Réglages',
            b: 'Choisir la langue de cette interface et l’affichage des infobulles. La langue est conservée avec la session\u00a0; l’interrupteur des infobulles ne l’est pas.',
        },
        'zh-Hans': {
            t: '设置',
            b: '选择本界面的语言，以及是否显示悬停帮助。语言随会话一起记住，悬停帮助开关则不会。',
        },
    },
    'lang-select': {
        en: {
            t: 'Language',
            b: 'The language of this hover help and of the labels on the page. Value readouts, meter-mode names and unit symbols stay in English.',
        },
        fr: {
            t: 'Langue',
            b: 'La langue de ces infobulles et des libellés de la page. Les valeurs affichées, les noms de modes de vumètre et les symboles d’unité restent en anglais.',
        },
        'zh-Hans': {
            t: '语言',
            b: '这些悬停帮助和页面标签所用的语言。数值读数、表模式名称和单位符号保持英文。',
        },
    },
    'tips-toggle': {
        en: {
            t: 'Hover Help',
            b: 'Turns this hover help on and off. With it off, only the gear and this switch keep explaining themselves.',
        },
        fr: {
            t: 'Infobulles',
            b: 'Active ou désactive ces infobulles. Une fois désactivées, seuls l’engrenage et cet interrupteur continuent de s’expliquer.',
        },
        'zh-Hans': {
            t: '悬停帮助',
            b: '开启或关闭这些悬停帮助。关闭后，只有齿轮和这个开关仍会自我说明。',
        },
    },
    'input-meter': {
        en: {
            t: 'Input',
            b: 'Input level after channel utilities, before gain is applied. The bar is the average, the line riding above it the recent peak. In Peak and RMS modes the shaded band is the -18 to -12 dBFS staging target and the red line is -6 dBFS; in VU mode the dashed line is 0 VU (-18 dBFS); in LUFS mode the scale reads in LU against the Target. The peak line and the peak readout under the column are always dBFS whatever the scale reads, the line at the very top of the scale is 0 dBFS in every mode, and the clip strip lights above -0.5 dBFS sample peak.',
        },
        fr: {
            t: 'Entrée',
            b: 'Niveau d’entrée après les utilitaires de canal, avant application du gain. La barre indique la moyenne, le trait au-dessus la crête récente. En modes Peak et RMS, la bande ombrée est la cible de calibrage de −18 à −12\u00a0dBFS et le trait rouge marque −6\u00a0dBFS\u00a0; en mode VU, le trait pointillé marque 0\u00a0VU (−18\u00a0dBFS)\u00a0; en mode LUFS, l’échelle se lit en LU par rapport à la cible. Le trait de crête et la valeur de crête sous la colonne sont toujours en dBFS, quoi que lise l’échelle\u00a0; le trait tout en haut de l’échelle marque 0\u00a0dBFS dans tous les modes\u00a0; le témoin d’écrêtage s’allume au-dessus de −0,5\u00a0dBFS de crête d’échantillon.',
        },
        'zh-Hans': {
            t: '输入',
            b: '经过声道工具之后、施加增益之前的输入电平。柱体为平均值，上方的细线为近期峰值。在 Peak 和 RMS 模式下，阴影带是 −18 至 −12\u00a0dBFS 的增益校准目标，红线为 −6\u00a0dBFS；在 VU 模式下，虚线为 0\u00a0VU（−18\u00a0dBFS）；在 LUFS 模式下，刻度以相对目标的 LU 读数。无论刻度以何种单位显示，峰值线和列下方的峰值读数始终为 dBFS；刻度最顶端的线在所有模式下都是 0 dBFS；采样峰值超过 −0.5 dBFS 时削波指示条点亮。',
        },
    },
    'output-meter': {
        en: {
            t: 'Output',
            b: 'Output level after gain is applied. Read it against the input column to confirm a plugin chain is passing at unity. Both columns use the same meter mode, so peak sits over average on each. In LUFS mode the light line across both bars is the Target level: aim the bar at it. The peak line and the peak readout under the column are always dBFS whatever the scale reads, the line at the very top of the scale is 0 dBFS in every mode, and the clip strip lights above -0.5 dBFS sample peak.',
        },
        fr: {
            t: 'Sortie',
            b: 'Niveau de sortie après application du gain. À lire en regard de la colonne d’entrée pour vérifier qu’une chaîne de traitement reste à gain unitaire. Les deux colonnes utilisent le même mode de vumètre, la crête se plaçant au-dessus de la moyenne sur chacune. En mode LUFS, le trait clair en travers des deux barres marque le niveau cible\u00a0: la barre doit le rejoindre. Le trait de crête et la valeur de crête sous la colonne sont toujours en dBFS, quoi que lise l’échelle\u00a0; le trait tout en haut de l’échelle marque 0\u00a0dBFS dans tous les modes\u00a0; le témoin d’écrêtage s’allume au-dessus de −0,5\u00a0dBFS de crête d’échantillon.',
        },
        'zh-Hans': {
            t: '输出',
            b: '施加增益之后的输出电平。与输入栏对照阅读，可确认插件链保持单位增益。两栏使用相同的表模式，峰值均位于平均值上方。在 LUFS 模式下，横跨两根柱体的浅色线为目标电平：让柱体对准它。无论刻度以何种单位显示，峰值线和列下方的峰值读数始终为 dBFS；刻度最顶端的线在所有模式下都是 0 dBFS；采样峰值超过 −0.5 dBFS 时削波指示条点亮。',
        },
    },
    'gain-display': {
        en: {
            t: 'Gain Offset',
            b: 'Main gain offset. Set by Learn or adjust manually. Range: -40 to +40 dB',
        },
        fr: {
            t: 'Décalage de gain',
            b: 'Décalage de gain principal. Défini par la mesure ou réglé à la main. Plage\u00a0: −40 à +40\u00a0dB',
        },
        'zh-Hans': {
            t: '增益偏移',
            b: '主增益偏移。由学习设定，也可手动调整。范围：-40 到 +40 dB',
        },
    },
    'gain-knob': {
        en: {
            t: 'Gain',
            b: 'Drag to set gain. Double-click to reset. Hold Shift for fine control',
        },
        fr: {
            t: 'Gain',
            b: 'Glisser pour régler le gain. Double-cliquer pour réinitialiser. Maintenir Maj pour un réglage fin',
        },
        'zh-Hans': {
            t: '增益',
            b: '拖动以设定增益。双击复位。按住 Shift 可精细调整',
        },
    },
    'trim-knob': {
        en: {
            t: 'Trim',
            b: 'Fine adjustment after Learn mode. Range: -6 to +6 dB. Double-click to reset',
        },
        fr: {
            t: 'Ajust.',
            b: 'Réglage fin après une mesure. Plage\u00a0: −6 à +6\u00a0dB. Double-cliquer pour réinitialiser',
        },
        'zh-Hans': {
            t: '微调电平',
            b: '学习模式之后的精细调整。范围：-6 到 +6 dB。双击复位',
        },
    },
    'learn-btn': {
        en: {
            t: 'Learn',
            b: 'Click to start measuring. Play audio for 10-30s, then click again. Gain is set automatically',
        },
        fr: {
            t: 'Mesurer',
            b: 'Cliquer pour lancer la mesure. Jouer 10 à 30\u00a0s d’audio, puis cliquer de nouveau. Le gain est réglé automatiquement',
        },
        'zh-Hans': {
            t: '学习',
            b: '点击开始测量。播放 10-30s 音频，然后再次点击。增益会自动设定',
        },
    },
    'target-knob': {
        en: {
            t: 'Target Level',
            b: 'Desired output loudness. Drag knob or double-click to reset to -18 dB',
        },
        fr: {
            t: 'Niveau cible',
            b: 'Sonie de sortie souhaitée. Glisser le bouton ou double-cliquer pour revenir à −18\u00a0dB',
        },
        'zh-Hans': {
            t: '目标电平',
            b: '期望的输出响度。拖动旋钮，或双击复位到 -18 dB',
        },
    },
    'target-presets': {
        en: {
            t: 'Target Presets',
            b: 'Set Target Level in one click. dBFS: -18 = 0 VU standard, -16 hotter (EDM/pop), -20 conservative (film/post). LUFS: -14 Spotify/YouTube, -16 Apple Music, -23 EBU R128 broadcast. The lit preset is the current Target Level',
        },
        fr: {
            t: 'Préréglages de cible',
            b: 'Règle le niveau cible en un clic. dBFS\u00a0: −18 = 0 VU (norme), −16 plus chaud (EDM/pop), −20 prudent (film/post-production). LUFS\u00a0: −14 Spotify/YouTube, −16 Apple Music, −23 EBU R128 (diffusion). Le préréglage allumé est le niveau cible courant',
        },
        'zh-Hans': {
            t: '目标预设',
            b: '一键设定目标电平。dBFS：-18 = 0 VU（标准），-16 更热（EDM/流行），-20 保守（影视/后期）。LUFS：-14 Spotify/YouTube，-16 Apple Music，-23 EBU R128（广播）。点亮的预设即当前目标电平',
        },
    },
    'measure-mode': {
        en: {
            t: 'Measure',
            b: 'Algorithm used by Learn. LUFS = K-weighted loudness (recommended, industry standard). RMS = simple average level',
        },
        fr: {
            t: 'Mesure',
            b: 'Algorithme utilisé par la mesure. LUFS = sonie pondérée K (recommandée, norme de l’industrie). RMS = niveau moyen simple',
        },
        'zh-Hans': {
            t: '测量',
            b: '学习所用的算法。LUFS = K 计权响度（推荐，行业标准）。RMS = 简单平均电平',
        },
    },
    'meter-mode': {
        en: {
            t: 'Meter',
            b: 'Meter display type. Peak = instantaneous peaks. RMS = average level. VU = analog-style 300ms ballistics, read in VU with 0 VU at -18 dBFS. LUFS = K-weighted momentary loudness (400ms window), measured continuously on both columns and read in LU against the Target. 0 VU and 0 LU are reference levels, not ceilings: full scale is +18 VU, and in LU it is 0 minus the Target (+18 LU at a -18 Target). Both are averages (300 ms VU ballistics, 400 ms K-weighted momentary), so they under-read transients and cannot show clipping. The clip strip, the peak line and the peak readout stay in dBFS in every mode and are the only clipping cues. The scale, the readout under each column and the marks on the bars follow the mode.',
        },
        fr: {
            t: 'Vumètre',
            b: 'Type d’affichage du vumètre. Peak = crêtes instantanées. RMS = niveau moyen. VU = balistique analogique de 300\u00a0ms, lue en VU avec 0\u00a0VU à −18\u00a0dBFS. LUFS = sonie momentanée pondérée K (fenêtre de 400\u00a0ms), mesurée en continu sur les deux colonnes et lue en LU par rapport à la cible. 0 VU et 0 LU sont des niveaux de référence, pas des plafonds\u00a0: la pleine échelle est à +18\u00a0VU, et en LU à 0 moins la cible (+18\u00a0LU pour une cible à −18). Les deux sont des moyennes (balistique VU de 300\u00a0ms, fenêtre pondérée K de 400\u00a0ms)\u00a0: elles sous-estiment les transitoires et ne peuvent pas signaler l’écrêtage. Le témoin d’écrêtage, le trait de crête et la valeur de crête restent en dBFS dans tous les modes et sont les seuls indices d’écrêtage. L’échelle, la valeur sous chaque colonne et les repères sur les barres suivent le mode.',
        },
        'zh-Hans': {
            t: '表',
            b: '表的显示类型。Peak = 瞬时峰值。RMS = 平均电平。VU = 模拟风格的 300ms 弹道，以 VU 读数，0\u00a0VU 对应 −18\u00a0dBFS。LUFS = K 计权瞬时响度（400ms 窗口），在两列上持续测量，并以相对目标的 LU 读数。0 VU 和 0 LU 是参考电平，不是上限：满刻度为 +18 VU，在 LU 下为 0 减去目标（目标为 −18 时即 +18 LU）。两者都是平均值（300ms VU 弹道，400ms K 计权瞬时），因此会低估瞬态，无法显示削波。削波指示条、峰值线和峰值读数在所有模式下都保持 dBFS，是唯一的削波提示。刻度、每列下方的读数和柱上的标记均随模式变化。',
        },
    },
    'method-strip': {
        en: {
            t: 'All methods',
            b: 'The same signal read four ways at once: sample peak and RMS in dBFS, VU with 0 VU at -18 dBFS, and K-weighted momentary loudness in LUFS. In = before gain, Out = after. The lit column is the Meter mode the bars are drawing. The VU column carries a sign because it reads relative to -18 dBFS. The Peak column is the one that reports headroom.',
        },
        fr: {
            t: 'Toutes les méthodes',
            b: 'Le même signal lu de quatre façons à la fois\u00a0: crête d’échantillon et RMS en dBFS, VU avec 0\u00a0VU à −18\u00a0dBFS, et sonie momentanée pondérée K en LUFS. Ent. = avant le gain, Sort. = après. La colonne allumée est le mode de vumètre que les barres affichent. La colonne VU porte un signe parce qu’elle se lit par rapport à −18\u00a0dBFS. C’est la colonne Peak qui indique la marge.',
        },
        'zh-Hans': {
            t: '全部方法',
            b: '同一信号同时以四种方式读取：采样峰值和 RMS 以 dBFS 计，VU 以 0\u00a0VU 对应 −18\u00a0dBFS，K 计权瞬时响度以 LUFS 计。输入 = 施加增益之前，输出 = 之后。高亮的列即为柱体正在显示的表模式。VU 列带有正负号，因为它相对于 −18 dBFS 读数。报告余量的是 Peak 列。',
        },
    },
    'info-momentary': {
        en: {
            t: 'Momentary',
            b: 'Loudness of the last 400ms window',
        },
        fr: {
            t: 'Momentané',
            b: 'Sonie de la fenêtre des 400 dernières ms',
        },
        'zh-Hans': {
            t: '瞬时',
            b: '最近 400ms 窗口的响度',
        },
    },
    'info-short-term': {
        en: {
            t: 'Short-term',
            b: 'Loudness averaged over the last 3 seconds',
        },
        fr: {
            t: 'Court terme',
            b: 'Sonie moyennée sur les 3 dernières secondes',
        },
        'zh-Hans': {
            t: '短时',
            b: '最近 3 秒内平均的响度',
        },
    },
    'info-integrated': {
        en: {
            t: 'Integrated',
            b: 'Overall loudness since Learn started (gated, used for gain calculation)',
        },
        fr: {
            t: 'Intégré',
            b: 'Sonie globale depuis le début de la mesure (avec seuillage, utilisée pour le calcul du gain)',
        },
        'zh-Hans': {
            t: '整体',
            b: '自学习开始以来的总体响度（带门限，用于增益计算）',
        },
    },
    'info-sample-peak': {
        en: {
            t: 'Sample Peak',
            b: 'Highest digital sample peak (not oversampled, so inter-sample peaks are not measured). Learn leaves ~3 dB of extra headroom below -1 dBFS to cover them.',
        },
        fr: {
            t: 'Crête éch.',
            b: 'Crête numérique la plus haute (sans suréchantillonnage, donc les crêtes inter-échantillons ne sont pas mesurées). La mesure laisse environ 3\u00a0dB de marge supplémentaire sous −1\u00a0dBFS pour les couvrir.',
        },
        'zh-Hans': {
            t: '采样峰值',
            b: '最高的数字采样峰值（未过采样，因此不测量采样间峰值）。学习会在 -1 dBFS 以下再留约 3 dB 的余量来覆盖它们。',
        },
    },
    'info-elapsed': {
        en: {
            t: 'Elapsed',
            b: 'How long Learn has been running. 10-30 seconds recommended',
        },
        fr: {
            t: 'Écoulé',
            b: 'Durée de la mesure en cours. 10 à 30 secondes recommandées',
        },
        'zh-Hans': {
            t: '已用时',
            b: '学习已经运行了多久。推荐 10-30 秒',
        },
    },
    'info-confidence': {
        en: {
            t: 'Confidence',
            b: 'Measurement quality. Low = under 5s, or fewer than 50 analysis blocks (400ms each, one every 100ms) whatever the time elapsed. Medium = 5-15s. High = over 15s',
        },
        fr: {
            t: 'Confiance',
            b: 'Qualité de la mesure. Faible = moins de 5\u00a0s, ou moins de 50 blocs d’analyse (400\u00a0ms chacun, un toutes les 100\u00a0ms) quel que soit le temps écoulé. Moyen = 5 à 15\u00a0s. Élevé = plus de 15\u00a0s',
        },
        'zh-Hans': {
            t: '置信度',
            b: '测量质量。低 = 不足 5s，或者无论已用多久、分析块少于 50 个（每块 400ms，每 100ms 一个）。中 = 5-15s。高 = 超过 15s',
        },
    },
    'phase-l': {
        en: {
            t: 'PH L',
            b: 'Flip left channel polarity (180 degree phase inversion)',
        },
        fr: {
            t: 'PH G',
            b: 'Inverse la polarité du canal gauche (inversion de phase de 180 degrés)',
        },
        'zh-Hans': {
            t: '相位 L',
            b: '翻转左声道极性（180 度相位反转）',
        },
    },
    'phase-r': {
        en: {
            t: 'PH R',
            b: 'Flip right channel polarity (180 degree phase inversion)',
        },
        fr: {
            t: 'PH D',
            b: 'Inverse la polarité du canal droit (inversion de phase de 180 degrés)',
        },
        'zh-Hans': {
            t: '相位 R',
            b: '翻转右声道极性（180 度相位反转）',
        },
    },
    swap: {
        en: {
            t: 'SWAP',
            b: 'Swap left and right channels',
        },
        fr: {
            t: 'PERM',
            b: 'Permute les canaux gauche et droit',
        },
        'zh-Hans': {
            t: '交换',
            b: '交换左右声道',
        },
    },
    mono: {
        en: {
            t: 'MONO',
            b: 'Sum to mono: (L+R)/2 on both channels',
        },
        fr: {
            t: 'MONO',
            b: 'Somme en mono\u00a0: (G+D)/2 sur les deux canaux',
        },
        'zh-Hans': {
            t: '单声道',
            b: '求和为单声道：两个声道都是 (L+R)/2',
        },
    },
    'ms-off': {
        en: {
            t: 'M/S OFF',
            b: 'Mid-Side processing off (normal stereo)',
        },
        fr: {
            t: 'M/S ARR',
            b: 'Traitement Mid-Side désactivé (stéréo normale)',
        },
        'zh-Hans': {
            t: 'M/S 关',
            b: '中侧处理关闭（普通立体声）',
        },
    },
    'ms-enc': {
        en: {
            t: 'ENC',
            b: 'Encode L/R to Mid/Side. Use with a second Levrin set to DEC after processing',
        },
        fr: {
            t: 'ENC',
            b: 'Encode G/D en Mid/Side. À utiliser avec un second Levrin réglé sur DÉC après le traitement',
        },
        'zh-Hans': {
            t: '编码',
            b: '把 L/R 编码为中/侧。处理之后配合第二个 Levrin 并设为解码使用',
        },
    },
    'ms-dec': {
        en: {
            t: 'DEC',
            b: 'Decode Mid/Side back to L/R. Place after M/S processing chain. Note: decoding a normal (un-encoded) L/R signal raises level by +6 dB — the inverse gain of ENC — so use ENC->DEC as a matched pair.',
        },
        fr: {
            t: 'DÉC',
            b: 'Décode le Mid/Side vers G/D. À placer après la chaîne de traitement M/S. Remarque\u00a0: décoder un signal G/D normal (non encodé) élève le niveau de +6\u00a0dB — le gain inverse d’ENC — donc utiliser ENC->DÉC par paire.',
        },
        'zh-Hans': {
            t: '解码',
            b: '把中/侧解码回 L/R。放在 M/S 处理链之后。注意：对普通的（未编码的）L/R 信号做解码会把电平抬高 +6 dB，也就是编码的反向增益，所以编码与解码要成对使用。',
        },
    },
});

/** Label key -> { en, fr, 'zh-Hans' }, each { t: text }: captions and faces of the page. */
export const LABELS = Object.freeze({
    'label.input': { en: { t: 'Input' }, fr: { t: 'Entrée' }, 'zh-Hans': { t: '输入' } },
    'label.output': { en: { t: 'Output' }, fr: { t: 'Sortie' }, 'zh-Hans': { t: '输出' } },
    'label.pk': { en: { t: 'peak' }, fr: { t: 'crête' }, 'zh-Hans': { t: '峰值' } },
    'label.in': { en: { t: 'In' }, fr: { t: 'Ent.' }, 'zh-Hans': { t: '输入' } },
    'label.out': { en: { t: 'Out' }, fr: { t: 'Sort.' }, 'zh-Hans': { t: '输出' } },
    'label.gainOffset': { en: { t: 'Gain Offset' }, fr: { t: 'Décalage de gain' }, 'zh-Hans': { t: '增益偏移' } },
    'label.gain': { en: { t: 'Gain' }, fr: { t: 'Gain' }, 'zh-Hans': { t: '增益' } },
    'label.trim': { en: { t: 'Trim' }, fr: { t: 'Ajust.' }, 'zh-Hans': { t: '微调电平' } },
    'label.target': { en: { t: 'Target' }, fr: { t: 'Cible' }, 'zh-Hans': { t: '目标' } },
    'label.presets': { en: { t: 'Presets' }, fr: { t: 'Préréglages' }, 'zh-Hans': { t: '预设' } },
    'label.measure': { en: { t: 'Measure' }, fr: { t: 'Mesure' }, 'zh-Hans': { t: '测量' } },
    'label.meter': { en: { t: 'Meter' }, fr: { t: 'Vumètre' }, 'zh-Hans': { t: '表' } },
    'label.learnAnalysis': { en: { t: 'Learn Analysis' }, fr: { t: 'Analyse de mesure' }, 'zh-Hans': { t: '学习分析' } },
    'label.momentary': { en: { t: 'Momentary' }, fr: { t: 'Momentané' }, 'zh-Hans': { t: '瞬时' } },
    'label.shortTerm': { en: { t: 'Short-term' }, fr: { t: 'Court terme' }, 'zh-Hans': { t: '短时' } },
    'label.integrated': { en: { t: 'Integrated' }, fr: { t: 'Intégré' }, 'zh-Hans': { t: '整体' } },
    'label.samplePeak': { en: { t: 'Sample Peak' }, fr: { t: 'Crête éch.' }, 'zh-Hans': { t: '采样峰值' } },
    'label.elapsed': { en: { t: 'Elapsed' }, fr: { t: 'Écoulé' }, 'zh-Hans': { t: '已用时' } },
    'label.confidence': { en: { t: 'Confidence' }, fr: { t: 'Confiance' }, 'zh-Hans': { t: '置信度' } },
    'label.phaseL': { en: { t: 'PH L' }, fr: { t: 'PH G' }, 'zh-Hans': { t: '相位 L' } },
    'label.phaseR': { en: { t: 'PH R' }, fr: { t: 'PH D' }, 'zh-Hans': { t: '相位 R' } },
    'label.swap': { en: { t: 'SWAP' }, fr: { t: 'PERM' }, 'zh-Hans': { t: '交换' } },
    'label.mono': { en: { t: 'MONO' }, fr: { t: 'MONO' }, 'zh-Hans': { t: '单声道' } },
    'label.msOff': { en: { t: 'M/S OFF' }, fr: { t: 'M/S ARR' }, 'zh-Hans': { t: 'M/S 关' } },
    'label.msEnc': { en: { t: 'ENC' }, fr: { t: 'ENC' }, 'zh-Hans': { t: '编码' } },
    'label.msDec': { en: { t: 'DEC' }, fr: { t: 'DÉC' }, 'zh-Hans': { t: '解码' } },
    'ui.learn': { en: { t: 'LEARN' }, fr: { t: 'MESURER' }, 'zh-Hans': { t: '学习' } },
    'ui.learning': { en: { t: 'LEARNING...' }, fr: { t: 'MESURE...' }, 'zh-Hans': { t: '学习中…' } },
    'ui.done': { en: { t: 'DONE' }, fr: { t: 'TERMINÉ' }, 'zh-Hans': { t: '完成' } },
    'ui.tooQuiet': { en: { t: 'TOO QUIET' }, fr: { t: 'TROP BAS' }, 'zh-Hans': { t: '信号过弱' } },
    'ui.confLow': { en: { t: 'LOW' }, fr: { t: 'FAIBLE' }, 'zh-Hans': { t: '低' } },
    'ui.confMed': { en: { t: 'MED' }, fr: { t: 'MOYEN' }, 'zh-Hans': { t: '中' } },
    'ui.confHigh': { en: { t: 'HIGH' }, fr: { t: 'ÉLEVÉ' }, 'zh-Hans': { t: '高' } },
    'label.language': { en: { t: 'Language' }, fr: { t: 'Langue' }, 'zh-Hans': { t: '语言' } },
    'label.hoverHelp': { en: { t: 'Hover help' }, fr: { t: 'Infobulles' }, 'zh-Hans': { t: '悬停帮助' } },
    'ui.on': { en: { t: 'On' }, fr: { t: 'Marche' }, 'zh-Hans': { t: '开' } },
    'ui.off': { en: { t: 'Off' }, fr: { t: 'Arrêt' }, 'zh-Hans': { t: '关' } },
    'aria.settings': { en: { t: 'Settings' }, fr: { t: 'Réglages' }, 'zh-Hans': { t: '设置' } },
    'aria.langSelect': { en: { t: 'Interface language' }, fr: { t: 'Langue de l’interface' }, 'zh-Hans': { t: '界面语言' } },
    'aria.helpToggle': { en: { t: 'Toggle hover help' }, fr: { t: 'Activer ou désactiver les infobulles' }, 'zh-Hans': { t: '开关悬停帮助' } },
});

/** [anchor selector, I18N key]: the element on which each tip is shown. */
export const TIP_BINDINGS = [
    ['#gear-btn', 'settings'],
    ['#lang-select', 'lang-select'],
    ['#tips-toggle', 'tips-toggle'],
    ['#input-meter-group', 'input-meter'],
    ['#output-meter-group', 'output-meter'],
    ['#gain-display', 'gain-display'],
    ['#gain-knob-group', 'gain-knob'],
    ['#trim-knob-group', 'trim-knob'],
    ['#learn-btn', 'learn-btn'],
    ['#target-knob-group', 'target-knob'],
    ['#target-preset-row', 'target-presets'],
    ['#method-strip', 'method-strip'],
    ['#measure-mode-group', 'measure-mode'],
    ['#meter-mode-group', 'meter-mode'],
    ['#info-momentary', 'info-momentary'],
    ['#info-short-term', 'info-short-term'],
    ['#info-integrated', 'info-integrated'],
    ['#info-sample-peak', 'info-sample-peak'],
    ['#info-elapsed', 'info-elapsed'],
    ['#info-confidence', 'info-confidence'],
    ['#phase-l-btn', 'phase-l'],
    ['#phase-r-btn', 'phase-r'],
    ['#swap-btn', 'swap'],
    ['#mono-btn', 'mono'],
    ['#ms-off-btn', 'ms-off'],
    ['#ms-enc-btn', 'ms-enc'],
    ['#ms-dec-btn', 'ms-dec'],
];

/**
 * Texts of the page that read the same in every language, with the reason
 * and, where the exemption holds only in part of the page, a selector for
 * that part. Documentation for reviewers of the translations; nothing reads it.
 */
export const I18N_EXEMPT = [
    ['Corvane Gain', 'product name'],
    ['Peak', 'meter-mode choice, the parameter\'s own choice string'],
    ['RMS', 'meter- and measurement-mode choice, the parameter\'s own choice string'],
    ['VU', 'meter-mode choice and readout caption, the parameter\'s own choice string'],
    ['LUFS', 'meter- and measurement-mode choice, the parameter\'s own choice string'],
    ['dB', 'unit symbol of the gain readout'],
    ['-inf', 'readout floor: no signal'],
    ['-- LUFS', 'Learn panel placeholder: no loudness yet'],
    ['-- dBFS', 'Learn panel placeholder: no peak yet'],
    ['--', 'confidence placeholder: no verdict yet'],
    ['0', 'meter scale numeral', '.meter-scale'],
    ['-6', 'meter scale numeral', '.meter-scale'],
    ['-12', 'meter scale numeral', '.meter-scale'],
    ['-18', 'meter scale numeral', '.meter-scale'],
    ['-24', 'meter scale numeral', '.meter-scale'],
    ['-36', 'meter scale numeral', '.meter-scale'],
    ['-60', 'meter scale numeral', '.meter-scale'],
    ['English', 'language name, written in its own language'],
    ['Français', 'language name, written in its own language'],
];

/**
 * The tooltip of `key` in `lang`: a new `{ t: title, b: body }`.
 *
 * A language other than the three falls back to English without a warning;
 * an unknown key warns and gives the key as title with an empty body. With
 * `vars`, each `{name}` whose name `vars` holds is replaced by that value, or
 * by the title of the tooltip the value names; replacements are not scanned
 * again. Never throws for an absent key or language.
 */
export function tr(key, lang, vars) {
    if (!Object.hasOwn(I18N, key)) {
        console.warn('i18n: missing key ' + key);
        return { t: String(key), b: '' };
    }
    const memberFor = (entry) => (Object.hasOwn(entry, lang) ? entry[lang] : entry.en);
    const { t, b } = memberFor(I18N[key]);
    if (vars == null) return { t: String(t), b: String(b) };

    const resolve = (value) =>
        typeof value === 'string' && Object.hasOwn(I18N, value) ? memberFor(I18N[value]).t : value;
    const substitute = (text) =>
        String(text).replace(/\{([A-Za-z0-9_]+)\}/g, (placeholder, name) =>
            Object.hasOwn(vars, name) ? String(resolve(vars[name])) : placeholder);
    return { t: substitute(t), b: substitute(b) };
}
